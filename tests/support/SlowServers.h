#pragma once

// Quote services that answer slowly or never, on 127.0.0.1, for the requests' time limits: one takes the
// connection and then says nothing; one sends its answer a few bytes at a time, slowly but steadily.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <vector>

namespace TestSupport {

class SlowServer : public QObject {
 public:
  // `answer` empty: the server never says anything. Otherwise it sends `answer` `bytesPerTick` bytes every
  // `tickMs`, once the request has arrived, and closes the connection after the last.
  explicit SlowServer(QByteArray answer = {}, int bytesPerTick = 4, int tickMs = 100)
      : answer_(std::move(answer)), bytesPerTick_(bytesPerTick), tickMs_(tickMs) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) Serve(socket);
    });
  }

  QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  QString HostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  int Connections() const { return connections_; }

 private:
  void Serve(QTcpSocket* socket) {
    ++connections_;
    socket->setParent(this);
    if (answer_.isEmpty()) return;
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      if (socket->property("answering").toBool()) return;
      socket->setProperty("answering", true);
      auto* timer = new QTimer(socket);
      auto sent = std::make_shared<qsizetype>(0);
      connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
        socket->write(answer_.mid(*sent, bytesPerTick_));
        *sent += bytesPerTick_;
        if (*sent < answer_.size()) return;
        timer->stop();
        socket->disconnectFromHost();
      });
      timer->start(tickMs_);
    });
  }

  QTcpServer server_;
  QByteArray answer_;
  int bytesPerTick_;
  int tickMs_;
  int connections_ = 0;
};

}  // namespace TestSupport
