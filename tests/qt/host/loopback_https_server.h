#pragma once

// A small HTTPS server on the loopback address for the updater's tests: a certificate made at
// test time with openssl, and canned answers by path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <memory>

namespace varno::test {

// Makes cert.pem and key.pem (a self-signed P-256 certificate for 127.0.0.1 and localhost) in
// `folder`; answers why not when it cannot.
inline QString makeLoopbackCertificate(const QString& folder) {
  const QString openssl = QStandardPaths::findExecutable("openssl");
  if (openssl.isEmpty()) return "openssl is not installed";
  QProcess process;
  process.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days",
                          "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                          "-keyout", QDir(folder).filePath("key.pem"), "-out", QDir(folder).filePath("cert.pem")});
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return "openssl could not make a certificate: " + QString::fromLocal8Bit(process.readAllStandardError());
  }
  return {};
}

class LoopbackHttpsServer {
 public:
  struct Response {
    int status = 200;
    QByteArray body;
    bool sendLength = true;  // false: no Content-Length, the end of the body is the end of the connection
    bool hang = false;       // reads the request and never answers
    qsizetype stallAfter = -1;  // sends the head and this many bytes of the body, then nothing more
    QByteArray location;     // a redirect's target
  };

  // Listens on 127.0.0.1 with the certificate made in `folder`; check listening().
  explicit LoopbackHttpsServer(const QString& folder) {
    QFile certFile(QDir(folder).filePath("cert.pem"));
    QFile keyFile(QDir(folder).filePath("key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  bool listening() const { return server_.isListening(); }
  QString url(const QString& path) const {
    return QString("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  void route(const QByteArray& path, Response response) { routes_[path] = std::move(response); }
  // The paths asked for, in order.
  const QList<QByteArray>& requests() const { return requests_; }

 private:
  void serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (!buffer->contains("\r\n\r\n")) return;
      const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      const QByteArray path = requestLine.value(1);
      requests_.append(path);
      const Response response = routes_.value(path, Response{.status = 404, .body = "not found"});
      if (response.hang) return;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\nConnection: close\r\n" +
                        "Content-Type: application/octet-stream\r\n";
      if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
      if (response.sendLength) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
      head += "\r\n";
      if (response.stallAfter >= 0) {
        socket->write(head + response.body.left(response.stallAfter));
        return;
      }
      socket->write(head + response.body);
      socket->disconnectFromHost();
    });
  }

  QSslServer server_;
  QMap<QByteArray, Response> routes_;
  QList<QByteArray> requests_;
};

}  // namespace varno::test
