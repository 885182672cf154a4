#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <variant>

#include "host/qt/package_signature.h"
#include "host/updater.h"

class QNetworkReply;
class QUrl;

namespace varno {

// The host's updater over Qt Network.
//
// Check: GET the endpoint (https only, redirects only to https, trusting the configured CA file
// alone when one is set) and read its JSON manifest:
//   {"version": "0.2.0", "notes": "…", "pub_date": "2026-12-16T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…/varno-bpmn_0.2.0_amd64.deb",
//                                   "signature": "<base64 of the .minisig file text>"}, …}}
// A newer version (semantic-version precedence) gives an update record; the same or an older
// one gives none. The whole check is aborted after its time-out (5 s).
// Download: GET the platform's package into a new file in the download folder, aborted when the
// whole download takes longer than its time-out (120 s), then verify its minisign signature
// against the configured public key; a package that fails is deleted.
// Install: verify again, then run the platform's installer and wait for it to end.
// Restart: remember to start the program again and end the event loop; main() starts it once
// the window and the single-instance guard are gone (see takePendingRestart).
class QtUpdater : public QObject, public Updater {
 public:
  // A program and its arguments (run directly, never through a shell).
  struct Command {
    QString program;
    QStringList arguments;
    friend bool operator==(const Command&, const Command&) = default;
  };

  struct Config {
    QString endpoint;         // the release endpoint (https)
    QString caFile;           // PEM file of the only CAs trusted; empty: the system's
    QString publicKeyBase64;  // base64 of the minisign public key file; empty: nothing verifies
    QString currentVersion;   // the running program's version (semantic version)
    QString platformKey;      // the manifest's platform entry: "linux-x86_64" or "windows-x86_64"
    QString downloadDir;      // where packages are downloaded to
    QString programPath;      // the program restart() starts again
    int checkTimeoutMs = 5000;
    int downloadTimeoutMs = 120000;
    // The installer to run for a package; null: platformInstallCommand.
    std::function<Command(const QString& package)> installCommand;
    // Ends the application's event loop; null: QCoreApplication::exit(0).
    std::function<void()> endApplication;

    // The build settings ("varno_build_settings.h"), this platform's key, the system's
    // temporary folder and this program's path. Needs the application object.
    static Config fromBuildSettings();
  };

  explicit QtUpdater(Config config, QObject* parent = nullptr);
  ~QtUpdater() override;

  void check(CheckDone done) override;
  void download(const UpdateRecord& update, Progress progress, DownloadDone done) override;
  void install(const UpdateRecord& update, Done done) override;
  void close(const UpdateRecord& update) override;
  bool restart() override;

  // What a manifest offers the running version: an update, nothing (up to date or older), or the
  // reason it cannot be used.
  using ManifestOutcome = std::variant<std::optional<UpdateRecord>, UpdateError>;
  static ManifestOutcome readManifest(const QByteArray& json, const QString& platformKey,
                                      const QString& currentVersion);

  // The installer of this platform for a package: on Windows msiexec in passive mode; elsewhere
  // apt-get, through pkexec unless the process runs as root.
  static Command platformInstallCommand(const QString& package, bool root);

  // The program restart() asked to start once the application has ended, taken once; none when
  // no restart was asked for.
  static std::optional<QString> takePendingRestart();

  // The verdict for a package file on disk (read in pieces; call off the user-interface thread).
  static SignatureCheck verifyPackage(const QString& path, const std::string& signatureText,
                                      const std::optional<MinisignPublicKey>& key);

 private:
  std::optional<UpdateError> prepareRequest(const QUrl& url, QNetworkRequest& request) const;
  UpdateError networkError(QNetworkReply* reply, bool timedOut) const;
  // Verifies the package on the pool, then calls `answer` with the verdict on this thread.
  void verifyLater(const QString& path, const std::string& signatureText, std::function<void(SignatureCheck)> answer);
  // Calls `answer` on this thread once the current event is done.
  void answerLater(std::function<void()> answer);

  Config config_;
  std::optional<MinisignPublicKey> key_;
  QNetworkAccessManager network_;
  QSet<QString> downloaded_;  // the packages this updater wrote, which close() may delete
  QThreadPool pool_;
};

}  // namespace varno
