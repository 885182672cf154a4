#include "host/qt/qt_updater.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "host/semver.h"
#include "qt/host/loopback_https_server.h"
#include "qt/host/minisign_test_support.h"

namespace varno {
namespace {

using test::LoopbackHttpsServer;
using test::MinisignKeyPair;
using Response = LoopbackHttpsServer::Response;

constexpr int kWaitMs = 30000;

QByteArray manifest(const QString& version, const QString& url, const std::string& signature,
                    const QString& platform = "linux-x86_64") {
  QJsonObject entry{{"url", url},
                    {"signature", QString::fromLatin1(QByteArray::fromStdString(signature).toBase64())}};
  QJsonObject root{{"version", version},
                   {"notes", "Sửa lỗi và cải tiến…"},
                   {"pub_date", "2026-12-16T10:00:00Z"},
                   {"platforms", QJsonObject{{platform, entry}, {"other-platform", entry}}}};
  return QJsonDocument(root).toJson();
}

QByteArray randomBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& c : bytes) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
  return bytes;
}

struct CheckAnswer {
  std::optional<UpdateRecord> update;
  std::optional<UpdateError> error;
};

struct DownloadAnswer {
  std::vector<DownloadEvent> events;
  std::optional<std::string> package;
  std::optional<UpdateError> error;
};

class QtUpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificateFolder_ = std::make_unique<QTemporaryDir>();
    skipReason_ = certificateFolder_->isValid() ? test::makeLoopbackCertificate(certificateFolder_->path())
                                                : QString("no temporary folder");
  }
  static void TearDownTestSuite() { certificateFolder_.reset(); }

  void SetUp() override {
    if (!skipReason_.isEmpty()) GTEST_SKIP() << skipReason_.toStdString();
    server_ = std::make_unique<LoopbackHttpsServer>(certificateFolder_->path());
    ASSERT_TRUE(server_->listening());
    ASSERT_TRUE(downloads_.isValid());
  }

  QtUpdater::Config config() const {
    QtUpdater::Config config;
    config.endpoint = server_->url("/latest");
    config.caFile = QDir(certificateFolder_->path()).filePath("cert.pem");
    config.publicKeyBase64 = QString::fromStdString(key_.publicKeySetting());
    config.currentVersion = "0.1.0-beta.1";
    config.platformKey = "linux-x86_64";
    config.downloadDir = downloads_.path();
    config.checkTimeoutMs = 20000;
    config.downloadTimeoutMs = 20000;
    return config;
  }

  static CheckAnswer check(QtUpdater& updater) {
    auto answer = std::make_shared<std::optional<CheckAnswer>>();
    updater.check([answer](std::optional<UpdateRecord> update, std::optional<UpdateError> error) {
      EXPECT_FALSE(answer->has_value()) << "answered twice";
      *answer = CheckAnswer{std::move(update), std::move(error)};
    });
    EXPECT_FALSE(answer->has_value()) << "answered before returning";
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, kWaitMs));
    return answer->value_or(CheckAnswer{});
  }

  static DownloadAnswer download(QtUpdater& updater, const UpdateRecord& record) {
    auto answer = std::make_shared<DownloadAnswer>();
    auto answered = std::make_shared<bool>(false);
    updater.download(
        record, [answer](const DownloadEvent& event) { answer->events.push_back(event); },
        [answer, answered](std::optional<std::string> package, std::optional<UpdateError> error) {
          EXPECT_FALSE(*answered) << "answered twice";
          *answered = true;
          answer->package = std::move(package);
          answer->error = std::move(error);
        });
    EXPECT_FALSE(*answered) << "answered before returning";
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, kWaitMs));
    return *answer;
  }

  static std::optional<UpdateError> install(QtUpdater& updater, const UpdateRecord& record) {
    auto answer = std::make_shared<std::optional<std::optional<UpdateError>>>();
    updater.install(record, [answer](std::optional<UpdateError> error) { *answer = std::move(error); });
    EXPECT_FALSE(answer->has_value()) << "answered before returning";
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, kWaitMs));
    return answer->value_or(UpdateError{false, "no answer"});
  }

  // A record for `package` served at /package.deb and signed by `signer`.
  UpdateRecord servePackage(const QByteArray& package, const MinisignKeyPair& signer, bool sendLength = true) {
    server_->route("/package.deb", {.body = package, .sendLength = sendLength});
    UpdateRecord record;
    record.version = "0.2.0";
    record.currentVersion = "0.1.0-beta.1";
    record.packageUrl = server_->url("/package.deb").toStdString();
    record.signature = signer.sign(package.toStdString());
    return record;
  }

  QStringList downloadedFiles() const { return QDir(downloads_.path()).entryList(QDir::Files | QDir::Hidden); }

  static inline std::unique_ptr<QTemporaryDir> certificateFolder_;
  static inline QString skipReason_;
  std::unique_ptr<LoopbackHttpsServer> server_;
  QTemporaryDir downloads_;
  MinisignKeyPair key_ = MinisignKeyPair::generate();
};

TEST_F(QtUpdaterTest, SameOrOlderReleaseGivesNoUpdate) {
  for (const char* version : {"0.1.0-beta.1", "0.1.0-beta.1+rebuilt", "0.1.0-alpha.3", "0.0.9"}) {
    SCOPED_TRACE(version);
    server_->route("/latest", {.body = manifest(version, server_->url("/package.deb"), key_.sign("x"))});
    QtUpdater updater(config());
    const CheckAnswer answer = check(updater);
    EXPECT_FALSE(answer.update);
    EXPECT_FALSE(answer.error) << answer.error->message;
  }
}

TEST_F(QtUpdaterTest, NewerReleaseIsDownloadedVerifiedAndReleased) {
  const QByteArray package = randomBytes(300 * 1024);
  const std::string signature = key_.sign(package.toStdString());
  for (const bool sendLength : {true, false}) {
    SCOPED_TRACE(sendLength ? "with a content length" : "without a content length");
    server_->route("/latest", {.body = manifest("0.1.0", server_->url("/files/varno-bpmn_0.1.0_amd64.deb"), signature)});
    server_->route("/files/varno-bpmn_0.1.0_amd64.deb", {.body = package, .sendLength = sendLength});
    QtUpdater updater(config());

    const CheckAnswer checked = check(updater);
    ASSERT_FALSE(checked.error) << checked.error->message;
    ASSERT_TRUE(checked.update);
    UpdateRecord record = *checked.update;
    EXPECT_EQ(record.version, "0.1.0");
    EXPECT_EQ(record.currentVersion, "0.1.0-beta.1");
    EXPECT_EQ(record.date, "2026-12-16T10:00:00Z");
    EXPECT_EQ(record.body, "Sửa lỗi và cải tiến…");
    EXPECT_EQ(record.packageUrl, server_->url("/files/varno-bpmn_0.1.0_amd64.deb").toStdString());
    EXPECT_EQ(record.signature, signature);

    const DownloadAnswer downloaded = download(updater, record);
    ASSERT_FALSE(downloaded.error) << downloaded.error->message;
    ASSERT_TRUE(downloaded.package);
    const QString path = QString::fromStdString(*downloaded.package);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(downloads_.path()).absoluteFilePath());
    EXPECT_TRUE(path.endsWith(".deb"));  // apt-get takes a local package by its extension
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    file.close();

    // Started first (with the length when sent), Finished last, the chunks in between add up.
    ASSERT_GE(downloaded.events.size(), 3u);
    EXPECT_EQ(downloaded.events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(downloaded.events.front().contentLength,
              sendLength ? std::optional<std::uint64_t>(package.size()) : std::nullopt);
    EXPECT_EQ(downloaded.events.back().kind, DownloadEvent::Kind::Finished);
    std::uint64_t received = 0;
    for (std::size_t i = 1; i + 1 < downloaded.events.size(); ++i) {
      EXPECT_EQ(downloaded.events[i].kind, DownloadEvent::Kind::Progress);
      received += downloaded.events[i].chunkLength;
    }
    EXPECT_EQ(received, static_cast<std::uint64_t>(package.size()));

    record.downloadedPackage = *downloaded.package;
    updater.close(record);
    EXPECT_FALSE(QFile::exists(path));
  }
}

TEST_F(QtUpdaterTest, RefusedPackagesAreDeleted) {
  const QByteArray package = randomBytes(64 * 1024);
  MinisignKeyPair sameIdOtherKey = MinisignKeyPair::generate();
  sameIdOtherKey.keyId = key_.keyId;
  struct Case {
    const char* name;
    std::string signature;
    QString publicKey;
  };
  const QString ourKey = QString::fromStdString(key_.publicKeySetting());
  const Case cases[] = {
      {"signature of other bytes", key_.sign("other bytes"), ourKey},
      {"another key", MinisignKeyPair::generate().sign(package.toStdString()), ourKey},
      {"another key with our key id", sameIdOtherKey.sign(package.toStdString()), ourKey},
      {"tampered trusted comment", [&] {
         std::string signature = key_.sign(package.toStdString());
         signature[signature.find("\ntrusted comment: ") + 18] = 'T';
         return signature;
       }(), ourKey},
      {"no public key built in", key_.sign(package.toStdString()), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateRecord record = servePackage(package, key_);
    record.signature = c.signature;
    QtUpdater::Config settings = config();
    settings.publicKeyBase64 = c.publicKey;
    QtUpdater updater(settings);
    const DownloadAnswer answer = download(updater, record);
    EXPECT_FALSE(answer.package);
    ASSERT_TRUE(answer.error);
    EXPECT_FALSE(answer.error->offline);
    EXPECT_EQ(downloadedFiles(), QStringList());
  }
}

TEST_F(QtUpdaterTest, ManifestsThatCannotBeUsed) {
  const std::string signature = key_.sign("package");
  const QString https = "https://example.test/varno-bpmn_0.2.0_amd64.deb";
  const QByteArray good = manifest("0.2.0", https, signature);
  auto edited = [&](auto edit) {
    QJsonObject root = QJsonDocument::fromJson(good).object();
    edit(root);
    return QJsonDocument(root).toJson();
  };
  auto withEntry = [&](const QJsonObject& entry) {
    return edited([&](QJsonObject& root) { root["platforms"] = QJsonObject{{"linux-x86_64", entry}}; });
  };
  const QString base64Signature = QString::fromLatin1(QByteArray::fromStdString(signature).toBase64());
  const QByteArray cases[] = {
      "not json",
      "[1, 2]",
      good.left(good.size() / 2),
      edited([](QJsonObject& root) { root.remove("version"); }),
      edited([](QJsonObject& root) { root["version"] = 2; }),
      edited([](QJsonObject& root) { root["version"] = "v0.2.0"; }),
      edited([](QJsonObject& root) { root["version"] = "0.2"; }),
      edited([](QJsonObject& root) { root.remove("platforms"); }),
      manifest("0.2.0", https, signature, "windows-x86_64").replace("other-platform", "macos"),
      withEntry({{"url", "http://example.test/p.deb"}, {"signature", base64Signature}}),
      withEntry({{"url", "ftp://example.test/p.deb"}, {"signature", base64Signature}}),
      withEntry({{"signature", base64Signature}}),
      withEntry({{"url", https}}),
      withEntry({{"url", https}, {"signature", "not base64 at all!"}}),
  };
  for (const QByteArray& json : cases) {
    SCOPED_TRACE(json.toStdString());
    const auto outcome = QtUpdater::readManifest(json, "linux-x86_64", "0.1.0-beta.1");
    ASSERT_TRUE(std::holds_alternative<UpdateError>(outcome));
    EXPECT_FALSE(std::get<UpdateError>(outcome).offline);
  }
  // The running version must be readable too.
  EXPECT_TRUE(std::holds_alternative<UpdateError>(QtUpdater::readManifest(good, "linux-x86_64", "dev")));
  // Notes and date may be missing.
  const auto bare = QtUpdater::readManifest(
      edited([](QJsonObject& root) {
        root.remove("notes");
        root.remove("pub_date");
      }),
      "linux-x86_64", "0.1.0-beta.1");
  ASSERT_TRUE(std::holds_alternative<std::optional<UpdateRecord>>(bare));
  ASSERT_TRUE(std::get<std::optional<UpdateRecord>>(bare));
  EXPECT_EQ(std::get<std::optional<UpdateRecord>>(bare)->version, "0.2.0");
}

TEST_F(QtUpdaterTest, FailuresToReachTheServer) {
  // A port where nothing listens: the host is there, its server is down.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 downPort = closed.serverPort();
  closed.close();
  server_->route("/hangs", {.hang = true});
  server_->route("/redirect-to-http", {.status = 302, .location = QString("http://127.0.0.1:%1/latest").arg(server_->url("").section(':', -1)).toUtf8()});
  server_->route("/redirect-to-https", {.status = 302, .location = server_->url("/latest").toUtf8()});
  server_->route("/latest", {.body = manifest("0.2.0", server_->url("/package.deb"), key_.sign("x"))});
  server_->route("/huge", {.body = QByteArray(2 << 20, ' ') + manifest("0.2.0", server_->url("/p.deb"), key_.sign("x"))});

  struct Case {
    const char* name;
    QString endpoint;
    bool offline;
    int timeoutMs = 20000;
    bool systemCertificates = false;
  };
  const Case cases[] = {
      {"server down", QString("https://127.0.0.1:%1/latest").arg(downPort), false},
      {"unresolvable host", "https://varno-update-check.invalid/latest", true},
      {"no answer in time", server_->url("/hangs"), false, 300},
      {"not found", server_->url("/missing"), false},
      {"answer too large for a manifest", server_->url("/huge"), false},
      {"redirect to http", server_->url("/redirect-to-http"), false},
      {"certificate not of a trusted authority", server_->url("/latest"), false, 20000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QtUpdater::Config settings = config();
    settings.endpoint = c.endpoint;
    settings.checkTimeoutMs = c.timeoutMs;
    if (c.systemCertificates) settings.caFile.clear();
    QtUpdater updater(settings);
    const CheckAnswer answer = check(updater);
    EXPECT_FALSE(answer.update);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->offline, c.offline) << answer.error->message;
  }

  // A redirect to another https address is followed.
  QtUpdater::Config settings = config();
  settings.endpoint = server_->url("/redirect-to-https");
  QtUpdater updater(settings);
  const CheckAnswer followed = check(updater);
  EXPECT_FALSE(followed.error) << followed.error->message;
  EXPECT_TRUE(followed.update);
}

TEST_F(QtUpdaterTest, PlainHttpIsRefusedWithoutConnecting) {
  QTcpServer plain;
  ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
  const QString http = QString("http://127.0.0.1:%1/latest").arg(plain.serverPort());

  QtUpdater::Config settings = config();
  settings.endpoint = http;
  QtUpdater updater(settings);
  const CheckAnswer checked = check(updater);
  ASSERT_TRUE(checked.error);
  EXPECT_FALSE(checked.error->offline);

  UpdateRecord record = servePackage("bytes", key_);
  record.packageUrl = http.toStdString();
  const DownloadAnswer downloaded = download(updater, record);
  ASSERT_TRUE(downloaded.error);
  EXPECT_TRUE(downloaded.events.empty());
  EXPECT_EQ(downloadedFiles(), QStringList());

  QCoreApplication::processEvents();
  EXPECT_FALSE(plain.hasPendingConnections());
}

TEST_F(QtUpdaterTest, StalledDownloadTimesOutAndLeavesNothing) {
  const QByteArray package = randomBytes(64 * 1024);
  UpdateRecord record = servePackage(package, key_);
  server_->route("/package.deb", {.body = package, .stallAfter = 1000});
  QtUpdater::Config settings = config();
  settings.downloadTimeoutMs = 300;
  QtUpdater updater(settings);
  const DownloadAnswer answer = download(updater, record);
  ASSERT_TRUE(answer.error);
  EXPECT_FALSE(answer.error->offline);
  EXPECT_FALSE(answer.package);
  EXPECT_EQ(downloadedFiles(), QStringList());
}

TEST_F(QtUpdaterTest, InstallVerifiesAgainThenRunsTheInstaller) {
  const QString touch = QStandardPaths::findExecutable("touch");
  if (touch.isEmpty()) GTEST_SKIP() << "no touch program";
  const QByteArray package = randomBytes(16 * 1024);
  const QString marker = QDir(downloads_.path()).filePath("installed.marker");
  QStringList installed;

  struct Case {
    const char* name;
    QString program;
    bool tamper;
    bool succeeds;
  };
  const Case cases[] = {
      {"installer succeeds", touch, false, true},
      {"installer fails", QStandardPaths::findExecutable("false"), false, false},
      {"installer missing", "/nonexistent/installer", false, false},
      {"package changed since the download", touch, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(marker);
    QtUpdater::Config settings = config();
    settings.installCommand = [&, program = c.program](const QString& path) {
      installed.append(path);
      return QtUpdater::Command{program, {marker}};
    };
    QtUpdater updater(settings);
    UpdateRecord record = servePackage(package, key_);
    const DownloadAnswer downloaded = download(updater, record);
    ASSERT_TRUE(downloaded.package);
    record.downloadedPackage = *downloaded.package;
    if (c.tamper) {
      QFile file(QString::fromStdString(record.downloadedPackage));
      ASSERT_TRUE(file.open(QIODevice::Append));
      file.write("x");
    }
    installed.clear();
    const std::optional<UpdateError> error = install(updater, record);
    EXPECT_EQ(!error, c.succeeds) << (error ? error->message : "");
    if (c.tamper) {
      EXPECT_TRUE(installed.isEmpty());
      EXPECT_FALSE(QFile::exists(QString::fromStdString(record.downloadedPackage)));
    } else {
      EXPECT_EQ(installed, QStringList{QString::fromStdString(record.downloadedPackage)});
    }
    EXPECT_EQ(QFile::exists(marker), c.succeeds);
    updater.close(record);
  }

  // Nothing downloaded by this updater: nothing to install.
  QtUpdater updater(config());
  UpdateRecord stranger = servePackage(package, key_);
  stranger.downloadedPackage = marker.toStdString();
  EXPECT_TRUE(install(updater, stranger));
}

TEST(QtUpdaterInstaller, PlatformCommands) {
#ifdef _WIN32
  EXPECT_EQ(QtUpdater::platformInstallCommand("C:/t/p.msi", false),
            (QtUpdater::Command{"msiexec", {"/i", "C:\\t\\p.msi", "/passive", "/norestart"}}));
#else
  EXPECT_EQ(QtUpdater::platformInstallCommand("/tmp/p.deb", true),
            (QtUpdater::Command{"apt-get", {"install", "-y", "/tmp/p.deb"}}));
  EXPECT_EQ(QtUpdater::platformInstallCommand("/tmp/p.deb", false),
            (QtUpdater::Command{"pkexec", {"apt-get", "install", "-y", "/tmp/p.deb"}}));
#endif
}

TEST(QtUpdaterRestart, RemembersTheProgramAndEndsTheApplication) {
  QtUpdater::Config config;
  int ended = 0;
  config.endApplication = [&] { ++ended; };

  config.programPath = "/nonexistent/varno-bpmn";
  EXPECT_FALSE(QtUpdater(config).restart());
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(QtUpdater::takePendingRestart());

  const QString program = QCoreApplication::applicationFilePath();
  for (const QString& path : {program, program + " (deleted)"}) {
    SCOPED_TRACE(path.toStdString());
    config.programPath = path;
    EXPECT_TRUE(QtUpdater(config).restart());
    EXPECT_EQ(QtUpdater::takePendingRestart(), program);
    EXPECT_FALSE(QtUpdater::takePendingRestart());  // taken once
  }
  EXPECT_EQ(ended, 2);
}

TEST(QtUpdaterConfig, DefaultsComeFromTheBuild) {
  const QtUpdater::Config config = QtUpdater::Config::fromBuildSettings();
  EXPECT_TRUE(config.endpoint.startsWith("https://"));
  EXPECT_TRUE(parse_semantic_version(config.currentVersion.toStdString()).has_value());
  EXPECT_EQ(config.checkTimeoutMs, 5000);
  EXPECT_EQ(config.downloadTimeoutMs, 120000);
  EXPECT_EQ(config.programPath, QCoreApplication::applicationFilePath());
#ifdef _WIN32
  EXPECT_EQ(config.platformKey, "windows-x86_64");
#else
  EXPECT_EQ(config.platformKey, "linux-x86_64");
#endif
}

}  // namespace
}  // namespace varno
