#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varno {

// What a later launch hands to the running instance: its arguments after the program path (as
// raw bytes, so names that are not Unicode arrive unchanged) and its working directory.
struct LaunchRequest {
  std::vector<std::string> args;
  std::string workingDirectory;
  friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

// The request as the channel carries it, and back; none when the bytes are not a whole request.
QByteArray encodeLaunchRequest(const LaunchRequest& request);
std::optional<LaunchRequest> decodeLaunchRequest(const QByteArray& bytes);

// The channel name of one user's instance: the application identifier and the user's name.
QString defaultInstanceKey();

// Lets one instance run per user. The first launch holds a lock file and listens on a local
// channel that only the same user may reach; a later launch hands its request to it and ends.
class SingleInstanceGuard : public QObject {
  Q_OBJECT

 public:
  enum class Role { Primary, Secondary };

  explicit SingleInstanceGuard(QString key = defaultInstanceKey(), QObject* parent = nullptr);
  ~SingleInstanceGuard() override;

  // Primary when this launch took the lock and listens; Secondary when another instance holds
  // it. Throws std::runtime_error when neither can be established.
  Role claim();
  // Sends the request to the running instance, waiting up to `timeoutMs` for it to listen;
  // answers whether it was delivered.
  bool handOver(const LaunchRequest& request, int timeoutMs = 5000);
  // Receives the requests of later launches on the user-interface thread from now on.
  void setHandler(std::function<void(const LaunchRequest&)> handler) { handler_ = std::move(handler); }

  const QString& key() const { return key_; }

 private:
  void acceptConnections();

  QString key_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void(const LaunchRequest&)> handler_;
};

}  // namespace varno
