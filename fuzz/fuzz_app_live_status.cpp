// Receiver status lines of the live monitor: the input is the byte stream a receiver's status
// service sends, written over a loopback connection to the worker that cuts it into bounded,
// escaped display lines. A closing line marks where each input ends. The worker documents
// nothing: whatever arrives becomes text.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "live/SocketWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>

namespace {
const QByteArray END_LINE = "ORV-FUZZ-END";

struct Loopback {
    Loopback() {
        server.listen(QHostAddress::LocalHost, 0);
        worker.setRetryInterval(10);
        QObject::connect(&worker, &SocketWorker::linesReceived, [this](const QStringList& lines) {
            // An input holding the closing line itself only ends its wait early.
            for (const QString& line : lines)
                ended = ended || line == QString::fromLatin1(END_LINE);
        });
    }
    // The receiver's side of the connection, made afresh when the worker has dropped it.
    QTcpSocket* peer() {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            return client;
        delete client;
        client = nullptr;
        worker.connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
        QElapsedTimer clock;
        clock.start();
        while (!server.hasPendingConnections() && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        client = server.nextPendingConnection();
        return client;
    }
    QTcpServer server;
    SocketWorker worker;
    QTcpSocket* client = nullptr;
    bool ended = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Loopback* loop = new Loopback;
    QTcpSocket* peer = loop->peer();
    if (!peer) {
        std::fprintf(stderr, "no loopback connection to the status worker\n");
        std::abort();
    }
    loop->ended = false;
    peer->write(reinterpret_cast<const char*>(data), qint64(size));
    peer->write("\n" + END_LINE + "\n");
    peer->flush();
    QElapsedTimer clock;
    clock.start();
    while (!loop->ended && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!loop->ended) {
        std::fprintf(stderr, "the status worker never showed the closing line\n");
        std::abort();
    }
    return 0;
}
