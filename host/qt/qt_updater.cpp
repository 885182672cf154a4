/*
 * Finds, downloads, verifies and installs a newer release, then arranges for the program to start
 * again. The steps share an update record: check() fills it from the manifest, download() fetches
 * and verifies its package, and install() looks the package's path up in downloaded_, so a path
 * that download() did not report is refused. Network handlers and answers run on the updater's
 * thread, while verification runs on a one-thread pool and posts its verdict back as a queued
 * call. A handler that aborts a transfer records why first, so that the finished handler can
 * report the real cause.
 */
#include "host/qt/qt_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "host/semver.h"
#include "varno_build_settings.h"

namespace varno {
namespace {

// The program restart() asked for, started by main() once the application has ended.
std::optional<QString>& pendingRestart() {
  // A function-local static outlives the updater, so takePendingRestart() can still read it after
  // the updater is destroyed.
  static std::optional<QString> program;
  return program;
}

// A manifest is small: a larger answer is not one.
constexpr qint64 kManifestLimit = 1 << 20;

// Errors start out as not offline; networkError() is where that flag gets raised.
UpdateError failure(const QString& message) { return UpdateError{false, message.toStdString()}; }

bool isHttps(const QUrl& url) {
  return url.isValid() && url.scheme().compare("https", Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

// A loopback address needs no network, so the system's word on connectivity does not apply.
bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// True when the system reports that it has no network connection at all. Unknown (no backend
// for this system) counts as connected.
bool systemReportsDisconnected() {
  // The instance stays null until a backend is loaded, so the first call loads one and later calls
  // reuse it.
  if (QNetworkInformation::instance() == nullptr &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    return false;
  }
  const QNetworkInformation* information = QNetworkInformation::instance();
  return information != nullptr &&
         information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

// The package's file name as the URL gives it, kept to safe characters (the installer needs its
// extension, e.g. apt-get recognises a local package by ".deb").
QString packageFileName(const QUrl& url) {
  // The path is percent-decoded before it is filtered, so "/dl/my%20app_0.2.0~rc1.deb" becomes
  // "myapp_0.2.0rc1.deb". Characters outside the list are dropped, not replaced. Leading dots go
  // as well, so the name cannot be a hidden file or "..".
  QString name;
  for (const QChar c : QFileInfo(url.path()).fileName()) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
        c == u'_' || c == u'-' || c == u'+') {
      name += c;
    }
  }
  while (name.startsWith(u'.')) name.remove(0, 1);
  // A URL ending in "/" or a name made only of dropped characters leaves nothing, hence the fixed
  // name.
  return name.isEmpty() ? QStringLiteral("package") : name;
}

}  // namespace

QtUpdater::Config QtUpdater::Config::fromBuildSettings() {
  Config config;
  config.endpoint = QStringLiteral(VARNO_UPDATE_ENDPOINT);
  config.caFile = QString::fromUtf8(VARNO_UPDATE_CA_FILE);
  config.publicKeyBase64 = QStringLiteral(VARNO_UPDATE_PUBLIC_KEY);
  config.currentVersion = QStringLiteral(VARNO_VERSION);
#ifdef _WIN32
  config.platformKey = QStringLiteral("windows-x86_64");
#else
  config.platformKey = QStringLiteral("linux-x86_64");
#endif
  config.downloadDir = QDir::tempPath();
  // Taken now: once the installer has replaced the program, its old path may no longer read back.
  if (QCoreApplication::instance() != nullptr) config.programPath = QCoreApplication::applicationFilePath();
  return config;
}

// Members are initialised in declaration order, so config_ already holds the moved settings when
// key_ is parsed from it. Swapping the two declarations in the class would make key_ read an
// unconstructed object.
QtUpdater::QtUpdater(Config config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      key_(parse_minisign_public_key_setting(config_.publicKeyBase64.toStdString())) {
  // Only https: redirects may not lead to plain http.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  network_.setStrictTransportSecurityEnabled(true);
  // One thread means verifications run one after another, in the order they were requested.
  pool_.setMaxThreadCount(1);
}

QtUpdater::~QtUpdater() {
  // A verification under way posts its verdict to this object: let it end first.
  pool_.waitForDone();
}

// Used for failures found before any asynchronous work starts. Queuing them means that the
// caller's callback does not run inside the very call it was passed to.
void QtUpdater::answerLater(std::function<void()> answer) {
  QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
}

// Returns nothing when the request is ready to send. On an error the request may be only partly
// filled, so callers must drop it.
std::optional<UpdateError> QtUpdater::prepareRequest(const QUrl& url, QNetworkRequest& request) const {
  if (!isHttps(url)) return failure("not an https address: " + url.toDisplayString());
  request = QNetworkRequest(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  // A cached manifest could hide a new release, so the cache is bypassed.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setHeader(QNetworkRequest::UserAgentHeader, "VarnoBPMN/" + config_.currentVersion);
  if (!config_.caFile.isEmpty()) {
    // The file is read anew for each request. If it yields no certificate the request fails
    // instead of falling back to the system's authorities, which would quietly widen what is
    // trusted.
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(config_.caFile, QSsl::Pem);
    if (authorities.isEmpty()) return failure("no certificate authority could be read from " + config_.caFile);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(authorities);  // these alone, not the system's
    request.setSslConfiguration(tls);
  }
  return std::nullopt;
}

// Offline: the name could not be resolved, the network failed below HTTP (no route, network
// down: Qt reports these as unknown network errors), or the system itself reports no connection
// (for any failure to reach a non-loopback server, time-outs included). Everything else is an
// error: a refused connection (the host is reachable, its server is down), TLS failures, HTTP
// errors, insecure redirects.
UpdateError QtUpdater::networkError(QNetworkReply* reply, bool timedOut) const {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // After abort() the reply's own text only speaks of a cancelled operation, so a time-out gets
  // its own wording.
  QString what = timedOut ? QStringLiteral("timed out") : reply->errorString();
  if (status.isValid()) what += QString(" (HTTP %1)").arg(status.toInt());
  UpdateError error = failure(what + " at " + reply->url().toDisplayString());
  if (status.isValid()) return error;  // the server answered
  switch (reply->error()) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
      error.offline = true;
      break;
    default:
      break;
  }
  // Asked last, because it may have to load a backend. A time-out, for instance, shows up as a
  // cancelled operation, which matches none of the cases above; it counts as offline only if the
  // system reports no connection.
  if (!error.offline && !isLoopback(reply->url()) && systemReportsDisconnected()) error.offline = true;
  return error;
}

QtUpdater::ManifestOutcome QtUpdater::readManifest(const QByteArray& json, const QString& platformKey,
                                                   const QString& currentVersion) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    return failure("the manifest is not a JSON object: " + parseError.errorString());
  }
  const QJsonObject manifest = document.object();
  const QJsonValue versionValue = manifest.value("version");
  // toString() turns a value that is not a string into an empty one, so the type is tested
  // together with the parse result below.
  const auto offered = parse_semantic_version(versionValue.toString().toStdString());
  if (!versionValue.isString() || !offered) return failure("the manifest's version is not a semantic version");
  // Precedence compares numbers, not text: 0.10.0 is newer than 0.2.0, while 0.2.0-rc.1 is older
  // than 0.2.0.
  const auto running = parse_semantic_version(currentVersion.toStdString());
  if (!running) return failure("the running version is not a semantic version: " + currentVersion);
  // The same version is up to date; an older one is a downgrade, refused without complaint.
  if (*offered <= *running) return std::optional<UpdateRecord>();

  // The remaining fields are examined only for a newer version. A manifest without a package for
  // this platform is therefore no error while the program is up to date.
  const QJsonValue notes = manifest.value("notes");
  const QJsonValue date = manifest.value("pub_date");
  if ((!notes.isUndefined() && !notes.isString()) || (!date.isUndefined() && !date.isString())) {
    return failure("the manifest's notes or date are not text");
  }
  // Missing or wrongly typed levels each turn into an empty object, so the one test below covers
  // absent "platforms", an absent platform key and an entry that is not an object.
  const QJsonObject entry = manifest.value("platforms").toObject().value(platformKey).toObject();
  if (entry.isEmpty()) return failure("the manifest has no package for " + platformKey);
  const QJsonValue urlValue = entry.value("url");
  // Strict mode makes a malformed address invalid instead of repairing it, and isHttps() then
  // refuses it.
  const QUrl url(urlValue.toString(), QUrl::StrictMode);
  if (!urlValue.isString() || !isHttps(url)) return failure("the package address is not https: " + urlValue.toString());
  const QJsonValue signatureValue = entry.value("signature");
  // Without the abort option Qt skips illegal characters and would decode damaged text into
  // something else. Only the base64 layer is checked here; the form of the signature text inside
  // is left to the verifier.
  const auto signature = QByteArray::fromBase64Encoding(signatureValue.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
  if (!signatureValue.isString() || !signature || signature.decoded.isEmpty()) {
    return failure("the package signature is not base64 text");
  }

  UpdateRecord record;
  record.version = versionValue.toString().toStdString();
  record.currentVersion = currentVersion.toStdString();
  record.date = date.toString().toStdString();
  record.body = notes.toString().toStdString();
  // Fully encoded, so that download() can parse the text again in strict mode.
  record.packageUrl = url.toString(QUrl::FullyEncoded).toStdString();
  record.signature = signature.decoded.toStdString();
  return std::optional<UpdateRecord>(std::move(record));
}

void QtUpdater::check(CheckDone done) {
  QNetworkRequest request;
  if (auto error = prepareRequest(QUrl(config_.endpoint), request)) {
    answerLater([done, error] { done(std::nullopt, error); });
    return;
  }
  request.setRawHeader("Accept", "application/json");
  QNetworkReply* reply = network_.get(request);
  // The flag is shared because the handlers run after check() has returned and its locals are
  // gone.
  auto timedOut = std::make_shared<bool>(false);
  // As a child of the reply, the timer is destroyed with it and cannot fire for a reply that no
  // longer exists.
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    // Aborting makes the reply finish, so the flag has to be set beforehand or the finished
    // handler would see a plain cancellation.
    reply->abort();
  });
  timer->start(config_.checkTimeoutMs);
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
    // Exactly 1,048,576 bytes are still accepted; one more aborts. Received bytes are counted, so
    // the limit holds even when the server announces no length. The second test prevents a
    // repeated abort.
    if (received <= kManifestLimit || *tooLarge) return;
    *tooLarge = true;
    reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, timedOut, tooLarge, done] {
    // The reply is still emitting its signal here, so it must not be deleted directly.
    reply->deleteLater();
    // Tested before the reply's error: the abort for size is itself reported as an error and would
    // otherwise pass for a network failure.
    if (*tooLarge) {
      done(std::nullopt, failure("the manifest is larger than 1 MiB at " + reply->url().toDisplayString()));
      return;
    }
    if (*timedOut || reply->error() != QNetworkReply::NoError) {
      done(std::nullopt, networkError(reply, *timedOut));
      return;
    }
    const ManifestOutcome outcome = readManifest(reply->readAll(), config_.platformKey, config_.currentVersion);
    if (const auto* error = std::get_if<UpdateError>(&outcome)) {
      done(std::nullopt, *error);
    } else {
      done(std::get<std::optional<UpdateRecord>>(outcome), std::nullopt);
    }
  });
}

// Touches no member, which is what lets it run on the pool thread while the updater's own thread
// carries on.
SignatureCheck QtUpdater::verifyPackage(const QString& path, const std::string& signatureText,
                                        const std::optional<MinisignPublicKey>& key) {
  // A file that cannot be read is not the file that was signed.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return SignatureCheck::BadSignature;
  MinisignVerifier verifier(key, signatureText);
  // One buffer is reused, so memory use does not grow with the package. A file of 2.5 MiB, for
  // example, is fed as pieces of 1, 1 and 0.5 MiB, and the next read returns 0 and ends the loop.
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  while (true) {
    const qint64 length = file.read(buffer.data(), buffer.size());
    if (length < 0) return SignatureCheck::BadSignature;
    if (length == 0) break;
    verifier.update(buffer.constData(), static_cast<std::size_t>(length));
  }
  return verifier.finish();
}

void QtUpdater::verifyLater(const QString& path, const std::string& signatureText,
                            std::function<void(SignatureCheck)> answer) {
  // The path, signature and key are captured by value because the task may start after the
  // caller's arguments are gone.
  pool_.start([this, path, signatureText, key = key_, answer = std::move(answer)] {
    const SignatureCheck verdict = verifyPackage(path, signatureText, key);
    // The queued call runs the answer on the updater's thread, where it may touch downloaded_
    // without a lock. Qt discards the call if the updater is destroyed before it is delivered.
    QMetaObject::invokeMethod(this, [answer, verdict] { answer(verdict); }, Qt::QueuedConnection);
  });
}

void QtUpdater::download(const UpdateRecord& update, Progress progress, DownloadDone done) {
  const QUrl url(QString::fromStdString(update.packageUrl), QUrl::StrictMode);
  QNetworkRequest request;
  if (auto error = prepareRequest(url, request)) {
    answerLater([done, error] { done(std::nullopt, error); });
    return;
  }
  // The bytes as served, so the content length is the package's.
  request.setRawHeader("Accept-Encoding", "identity");

  struct State {
    std::unique_ptr<QTemporaryFile> file;
    bool started = false;
    bool timedOut = false;
    std::optional<UpdateError> failed;  // set when this updater aborted the transfer
  };
  // The handlers share this state and keep the temporary file alive. When the last of them lets
  // go, the file object is destroyed and deletes the file from disk, unless automatic removal was
  // switched off.
  auto state = std::make_shared<State>();
  QDir().mkpath(config_.downloadDir);
  // Qt replaces the X's with characters that make the name unique, while the package's own name
  // stays last and so keeps its extension.
  state->file = std::make_unique<QTemporaryFile>(QDir(config_.downloadDir).filePath("varno-update-XXXXXX-" +
                                                                                      packageFileName(url)));
  // The file is opened before the request is sent, so an unusable folder fails without any network
  // traffic.
  if (!state->file->open()) {
    const UpdateError error = failure("cannot create the package file in " + config_.downloadDir);
    answerLater([done, error] { done(std::nullopt, error); });
    return;
  }

  QNetworkReply* reply = network_.get(request);
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, reply, [reply, state] {
    state->timedOut = true;
    reply->abort();
  });
  timer->start(config_.downloadTimeoutMs);

  // Runs at the first data or, for an empty body, when the reply finishes; started keeps the event
  // from being sent twice. Any status other than 200 is refused, 204 and 206 included, so an error
  // page is not written as a package.
  auto start = [reply, state, progress]() -> bool {
    if (state->started) return true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
      state->failed = failure(QString("the server answered HTTP %1 for %2").arg(status).arg(reply->url().toDisplayString()));
      return false;
    }
    state->started = true;
    DownloadEvent event{.kind = DownloadEvent::Kind::Started};
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) event.contentLength = length.toULongLong();
    if (progress) progress(event);
    return true;
  };

  connect(reply, &QNetworkReply::readyRead, this, [reply, state, progress, start] {
    if (state->failed) return;
    if (!start()) {
      reply->abort();
      return;
    }
    // Taking all the data each time keeps the package from piling up in memory.
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    // A short write, as on a full disk, ends the transfer.
    if (state->file->write(chunk) != chunk.size()) {
      state->failed = failure("cannot write the package file " + state->file->fileName());
      reply->abort();
      return;
    }
    if (progress) {
      progress(DownloadEvent{.kind = DownloadEvent::Kind::Progress, .chunkLength = static_cast<std::uint64_t>(chunk.size())});
    }
  });

  connect(reply, &QNetworkReply::finished, this,
          [this, reply, state, progress, start, done, signature = update.signature] {
            reply->deleteLater();
            // A recorded failure takes precedence, since the abort it caused would otherwise be
            // reported as a network error.
            std::optional<UpdateError> error = state->failed;
            if (!error && (state->timedOut || reply->error() != QNetworkReply::NoError)) {
              error = networkError(reply, state->timedOut);
            }
            if (!error && !start()) error = state->failed;
            // Writes are buffered, so a full disk may show up only here.
            if (!error && !state->file->flush()) error = failure("cannot write the package file");
            if (error) {
              state->file->remove();
              done(std::nullopt, error);
              return;
            }
            // Says that all bytes have arrived, not that the package was accepted: the verdict is
            // still to come and may turn into an error.
            if (progress) progress(DownloadEvent{.kind = DownloadEvent::Kind::Finished});
            state->file->close();
            const QString path = QFileInfo(state->file->fileName()).absoluteFilePath();
            // Capturing the state keeps the temporary file on disk while the pool reads it by
            // path; otherwise it would vanish once the reply is deleted.
            verifyLater(path, signature, [this, state, path, done](SignatureCheck verdict) {
              if (verdict != SignatureCheck::Valid) {
                state->file->remove();
                done(std::nullopt, failure(QString("the package was refused: ") + describe(verdict)));
                return;
              }
              // From here the file must outlast the state, which is released when this answer
              // ends. Its deletion now falls to close(), or to install() if the second
              // verification fails.
              state->file->setAutoRemove(false);
              // install() and close() look for this exact string, so the caller has to hand the
              // path back unchanged in downloadedPackage.
              downloaded_.insert(path);
              done(path.toStdString(), std::nullopt);
            });
          });
}

QtUpdater::Command QtUpdater::platformInstallCommand(const QString& package, bool root) {
#ifdef _WIN32
  (void)root;
  return {"msiexec", {"/i", QDir::toNativeSeparators(package), "/passive", "/norestart"}};
#else
  // apt-get installs a local package when it is named by a path ending in ".deb".
  const QStringList aptGet{"apt-get", "install", "-y", QFileInfo(package).absoluteFilePath()};
  if (root) return {aptGet.front(), aptGet.mid(1)};
  // Here apt-get becomes pkexec's first argument, giving "pkexec apt-get install -y /tmp/x.deb";
  // as root the same list is split into program "apt-get" and the rest.
  return {"pkexec", aptGet};
#endif
}

void QtUpdater::install(const UpdateRecord& update, Done done) {
  const QString path = QString::fromStdString(update.downloadedPackage);
  if (path.isEmpty() || !downloaded_.contains(path)) {
    answerLater([done] { done(failure("no package of this updater was downloaded for the update")); });
    return;
  }
  // The file has been lying on disk since download() accepted it and may have changed, so the
  // earlier verdict is not reused.
  verifyLater(path, update.signature, [this, path, done](SignatureCheck verdict) {
    if (verdict != SignatureCheck::Valid) {
      QFile::remove(path);
      downloaded_.remove(path);
      done(failure(QString("the package was refused before installing: ") + describe(verdict)));
      return;
    }
#ifdef _WIN32
    const bool root = false;
#else
    const bool root = geteuid() == 0;
#endif
    const Command command = config_.installCommand ? config_.installCommand(path) : platformInstallCommand(path, root);
    auto* process = new QProcess(this);
    auto answered = std::make_shared<bool>(false);
    // The copies held by both handlers share one flag, so done is called at most once whichever
    // signals arrive.
    auto answer = [process, answered, done](std::optional<UpdateError> error) {
      if (*answered) return;
      *answered = true;
      process->deleteLater();
      done(std::move(error));
    };
    connect(process, &QProcess::errorOccurred, this, [process, answer, command](QProcess::ProcessError error) {
      // Other process errors are left to the finished handler: a crash emits both signals, and
      // that handler words it as "ended with a crash".
      if (error == QProcess::FailedToStart) answer(failure("cannot start " + command.program + ": " + process->errorString()));
    });
    connect(process, &QProcess::finished, this, [answer, command](int exitCode, QProcess::ExitStatus status) {
      if (status == QProcess::NormalExit && exitCode == 0) {
        answer(std::nullopt);
      } else {
        answer(failure(QString("%1 ended with %2").arg(command.program).arg(status == QProcess::NormalExit ? QString::number(exitCode) : QStringLiteral("a crash"))));
      }
    });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Started after the handlers are connected, because a failure to start can be reported right
    // away.
    process->start(command.program, command.arguments);
  });
}

void QtUpdater::close(const UpdateRecord& update) {
  const QString path = QString::fromStdString(update.downloadedPackage);
  // Only files this updater recorded are deleted, whatever path the record names. A second call
  // for the same package finds no entry and does nothing.
  if (path.isEmpty() || !downloaded_.contains(path)) return;
  QFile::remove(path);
  downloaded_.remove(path);
}

bool QtUpdater::restart() {
  QString program = config_.programPath;
  // Linux names a replaced program's old file "<path> (deleted)"; the new one has the path.
  if (program.endsWith(" (deleted)")) program.chop(static_cast<qsizetype>(std::string_view(" (deleted)").size()));
  // Returning here leaves the application running, with no restart pending.
  if (program.isEmpty() || !QFileInfo(program).isExecutable()) return false;
  // Stored before the event loop is told to end, so that it is in place when main() asks for it.
  pendingRestart() = program;
  if (config_.endApplication) {
    config_.endApplication();
  } else {
    QCoreApplication::exit(0);
  }
  return true;
}

// The exchange empties the slot, so a second call returns none.
std::optional<QString> QtUpdater::takePendingRestart() { return std::exchange(pendingRestart(), std::nullopt); }

}  // namespace varno
