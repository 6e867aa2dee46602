#pragma once

// A tile server on 127.0.0.1 for map tests (header-only: the support library has no Qt).
// Serves "/<base>/z/x/y.png" as a 256 x 256 PNG of one colour made from z, x and y, answers
// "/probe" with 200, and can delay, refuse (403), miss (404), send a body that is not an image or
// never answer. Every response closes its connection, so connections count requests in flight.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace orvtest {

class LoopbackTileServer {
public:
    enum class Mode { Tiles, Forbidden, NotFound, NotImage, Silent };

    LoopbackTileServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }
    ~LoopbackTileServer() {
        // abort() emits disconnected, whose handler edits m_open: work on a copy.
        const QList<QPointer<QTcpSocket>> open = m_open;
        m_open.clear();
        for (const QPointer<QTcpSocket>& s : open)
            if (s) {
                s->disconnect();
                s->abort();
            }
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // Host and base path as a tile service takes it ("127.0.0.1:port/tiles/").
    QString basePath() const { return QString("127.0.0.1:%1/tiles/").arg(port()); }
    QUrl probeUrl() const { return QUrl(QString("http://127.0.0.1:%1/probe").arg(port())); }

    void setMode(Mode mode) { m_mode = mode; }
    void setDelayMs(int ms) { m_delayMs = ms; }
    // Applies only to tile paths; the probe is always answered at once.
    void setProbeSilent(bool silent) { m_probeSilent = silent; }

    int maxConcurrent() const { return m_maxConcurrent; }
    int answered() const { return m_answered; }
    const QStringList& paths() const { return m_paths; }
    const QList<QByteArray>& userAgents() const { return m_userAgents; }

    static QColor tileColour(int z, int x, int y) {
        return QColor((x * 37 + 11) % 256, (y * 53 + 29) % 256, (z * 17 + 40) % 256);
    }

private:
    static bool peerClosed(QTcpSocket* s) {
        char c;
        const ssize_t n = ::recv(int(s->socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        // An abort arrives as a reset rather than an orderly end of stream.
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    void accept() {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            m_open.append(s);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                m_open.removeAll(QPointer<QTcpSocket>(s));
                s->deleteLater();
            });
        }
    }

    void read(QTcpSocket* s) {
        QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
        s->setProperty("buffer", buffer);
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || s->property("seen").toBool())
            return;
        s->setProperty("seen", true);
        // Downloads at once: requests received and not answered on connections the client still
        // holds. Counted here rather than at connect, where a connection the client has just
        // reset may not have shown its reset yet on a loaded machine. A client's abort may not have
        // been read yet either: such a socket no longer counts.
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                                    [](const QPointer<QTcpSocket>& o) {
                                        return !o || o->state() != QAbstractSocket::ConnectedState || peerClosed(o);
                                    }),
                     m_open.end());
        const int running = int(std::count_if(m_open.begin(), m_open.end(), [](const QPointer<QTcpSocket>& o) {
            return o->property("seen").toBool() && !o->property("answered").toBool();
        }));
        m_maxConcurrent = std::max(m_maxConcurrent, running);
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(request.value(1));
        m_paths.append(path);
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:"))
                m_userAgents.append(line.mid(11).trimmed());
        const bool probe = path.startsWith("/probe");
        if (probe && !m_probeSilent) {
            respond(s, "200 OK", "text/plain", "ok");
            return;
        }
        if (m_mode == Mode::Silent)
            return;
        QPointer<QTcpSocket> guard(s);
        QTimer::singleShot(m_delayMs, [this, guard, path] {
            if (guard)
                answer(guard, path);
        });
    }

    void answer(QTcpSocket* s, const QString& path) {
        switch (m_mode) {
        case Mode::Forbidden:
            respond(s, "403 Forbidden", "text/plain", "forbidden");
            return;
        case Mode::NotFound:
            respond(s, "404 Not Found", "text/plain", "missing");
            return;
        case Mode::NotImage:
            respond(s, "200 OK", "image/png", "this is not an image");
            return;
        case Mode::Silent:
            return;
        default:
            break;
        }
        const QString clean = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        const QStringList parts = clean.split('/');
        if (parts.size() < 3) {
            respond(s, "404 Not Found", "text/plain", "missing");
            return;
        }
        const int z = parts.at(parts.size() - 3).toInt();
        const int x = parts.at(parts.size() - 2).toInt();
        const int y = parts.last().section('.', 0, 0).toInt();
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(tileColour(z, x, y));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        respond(s, "200 OK", "image/png", png);
    }

    void respond(QTcpSocket* s, const char* status, const char* type, const QByteArray& body) {
        QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        s->write(head + body);
        s->setProperty("answered", true);
        ++m_answered;
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_open;
    Mode m_mode = Mode::Tiles;
    int m_delayMs = 0;
    bool m_probeSilent = false;
    int m_maxConcurrent = 0;
    int m_answered = 0;
    QStringList m_paths;
    QList<QByteArray> m_userAgents;
};

} // namespace orvtest
