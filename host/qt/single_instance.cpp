/*
 * Keeps one running instance per key and passes later launches to it. Both sides derive the same
 * key, which names the lock file as well as the local channel. `claim` must come first: a launch
 * that gets the lock listens, and one that doesn't calls `handOver`. The sender writes one encoded
 * request and disconnects, and that disconnect tells the receiver to decode what it buffered and
 * call the handler.
 */
#include "host/qt/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <stdexcept>

namespace varno {

namespace {

constexpr quint32 kRequestMagic = 0x56424d31;  // "VBM1"
// A request is a few paths; anything larger is not one of ours.
constexpr qint64 kMaxRequestBytes = 1 << 20;

// Falls back from `USER` to `USERNAME` to the home directory, so the key still differs between
// users when neither variable is set. Two launches that see different values get different keys
// and don't find each other.
QString userName() {
  QString name = qEnvironmentVariable("USER");
  if (name.isEmpty()) name = qEnvironmentVariable("USERNAME");
  if (name.isEmpty()) name = QDir::homePath();
  return name;
}

}  // namespace

// Layout: magic, argument count, then each argument and the directory as length-prefixed bytes.
// One argument "a.bpmn" with directory "/tmp" takes 4 + 4 + (4 + 6) + (4 + 4) = 26 bytes. The
// stream version is fixed here and in `decodeLaunchRequest`; change both together.
QByteArray encodeLaunchRequest(const LaunchRequest& request) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << kRequestMagic << quint32(request.args.size());
  for (const std::string& arg : request.args) out << QByteArray::fromStdString(arg);
  out << QByteArray::fromStdString(request.workingDirectory);
  return bytes;
}

std::optional<LaunchRequest> decodeLaunchRequest(const QByteArray& bytes) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  quint32 count = 0;
  in >> magic >> count;
  // The count comes from the channel, so it is bounded before it drives the loop.
  if (in.status() != QDataStream::Ok || magic != kRequestMagic || count > 4096) return std::nullopt;
  LaunchRequest request;
  for (quint32 i = 0; i < count; ++i) {
    QByteArray arg;
    in >> arg;
    if (in.status() != QDataStream::Ok) return std::nullopt;
    request.args.push_back(arg.toStdString());
  }
  QByteArray directory;
  in >> directory;
  // Bytes left over after the directory mean a malformed request, just as missing ones do.
  if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
  request.workingDirectory = directory.toStdString();
  return request;
}

QString defaultInstanceKey() {
  // The user's name may hold characters a channel name cannot: use its digest.
  const QByteArray digest = QCryptographicHash::hash(userName().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return "dev.varno.bpmn-" + QString::fromLatin1(digest);
}

SingleInstanceGuard::SingleInstanceGuard(QString key, QObject* parent) : QObject(parent), key_(std::move(key)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
  // `server_` is null unless `claim` got past the lock. Closing here comes before the members are
  // destroyed, so the channel is gone before `lock_` lets the next launch in.
  if (server_) server_->close();
}

SingleInstanceGuard::Role SingleInstanceGuard::claim() {
  lock_ = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(key_ + ".lock"));
  // A lock left by an instance that died is stale and taken over.
  lock_->setStaleLockTime(0);
  // Zero means no waiting. Only a lock held elsewhere makes this launch secondary; other errors,
  // such as a folder that can't be written, throw.
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) return Role::Secondary;
    throw std::runtime_error("cannot create the instance lock file: " + lock_->fileName().toStdString());
  }
  server_ = std::make_unique<QLocalServer>();
  // Only this user's launches may hand documents to this instance.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Must stay after the lock is taken: a secondary launch doing this could remove the running
  // instance's channel.
  QLocalServer::removeServer(key_);  // a channel left by an instance that died
  if (!server_->listen(key_))
    throw std::runtime_error("cannot listen for later launches: " + server_->errorString().toStdString());
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnections);
  return Role::Primary;
}

void SingleInstanceGuard::acceptConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Shared by both lambdas, since a request may arrive in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxRequestBytes) socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      socket->deleteLater();
      // `abort` also ends in this handler, so an oversized request is dropped here before
      // decoding.
      if (buffer->size() > kMaxRequestBytes) return;
      // A request that completes while no handler is set is dropped, so call `setHandler` before
      // connections are processed.
      if (auto request = decodeLaunchRequest(*buffer); request && handler_) handler_(*request);
    });
  }
}

bool SingleInstanceGuard::handOver(const LaunchRequest& request, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const QByteArray bytes = encodeLaunchRequest(request);
  // The running instance may still be starting: try again until it listens.
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(key_);
    // At least 1 ms, so a timeout of 0 still makes one attempt.
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(bytes);
      bool written = true;
      while (written && socket.bytesToWrite() > 0) written = socket.waitForBytesWritten(2000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
      return written;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

}  // namespace varno
