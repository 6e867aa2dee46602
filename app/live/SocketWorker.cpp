/*
 * Drives a QTcpSocket through a state machine with three single-shot timers: a connect limit, a
 * no-data limit and a retry interval. reconnect starts an attempt and arms the connect timer;
 * onConnected arms the no-data timer, which every read restarts. Failures, timeouts and losses go
 * through scheduleRetry, which arms the retry timer only while m_active is set. Incoming bytes are
 * split into lines, bounded and escaped before linesReceived is emitted.
 */
#include "live/SocketWorker.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// Bytes taken from the socket per read; Qt's own buffer holds no more than this either, so a
// peer that floods the connection waits in the kernel, not in our memory.
constexpr qint64 READ_CHUNK = 64 * 1024;

// Formats milliseconds as seconds with up to three significant digits, e.g. 5000 gives "5" and
// 1500 gives "1.5".
QString seconds(int ms) {
    return QString::number(ms / 1000.0, 'g', 3);
}

void escapeByte(QString& out, uchar c) {
    out += QLatin1String("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Code points that would move, hide or reorder text in the view.
bool hiddenCodePoint(char32_t cp) {
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}
} // namespace

SocketWorker::SocketWorker(QObject* parent) : QObject(parent) {
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(READ_CHUNK);
    connect(m_socket, &QTcpSocket::connected, this, &SocketWorker::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &SocketWorker::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &SocketWorker::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SocketWorker::onError);

    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        m_socket->abort();
        setState(NoAnswer);
        scheduleRetry();
    });
    m_noDataTimer = new QTimer(this);
    m_noDataTimer->setSingleShot(true);
    connect(m_noDataTimer, &QTimer::timeout, this, [this] {
        if (m_state == Connected)
            setState(NoData);
    });
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &SocketWorker::reconnect);
}

SocketWorker::~SocketWorker() {
    // Cleared before the abort, so onDisconnected and onError, which both return when inactive, do
    // not react to this teardown.
    m_active = false;
    m_socket->abort();
}

QString SocketWorker::cutMarker() {
    return tr(" [line cut at %1 bytes]").arg(MAX_LINE_BYTES);
}

// UTF-8 is decoded by hand so that each invalid byte is escaped on its own and decoding resumes at
// the next byte; e.g. C3 A9 gives é, while C3 followed by 41 gives \xC3 then A.
QString SocketWorker::displayText(const QByteArray& line) {
    QString out;
    out.reserve(line.size());
    const int n = line.size();
    int i = 0;
    while (i < n) {
        const auto c = static_cast<uchar>(line[i]);
        if (c < 0x80) {
            if ((c >= 0x20 && c < 0x7f) || c == '\t')
                out += QLatin1Char(static_cast<char>(c));
            else
                escapeByte(out, c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t least = 0;
        // The lead byte sets the sequence length, its payload bits and the smallest value that
        // length may encode; a stray continuation byte or F8-FF leaves len at 0, so it is escaped.
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, least = 0x10000;
        }
        bool valid = len > 0 && i + len <= n;
        for (int k = 1; valid && k < len; ++k) {
            const auto cont = static_cast<uchar>(line[i + k]);
            valid = (cont & 0xC0) == 0x80;
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            escapeByte(out, c);
            ++i;
            continue;
        }
        if (hiddenCodePoint(cp))
            out += QLatin1String("\\u") + QString::number(static_cast<uint>(cp), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&cp, 1);
        i += len;
    }
    return out;
}

QString SocketWorker::stateText() const {
    switch (m_state) {
    case NotConnected: return tr("Not connected");
    case Connecting: return tr("Connecting...");
    case Connected: return tr("Connected");
    case Refused: return tr("Connection refused");
    case Lost: return tr("Connection Lost");
    case NoAnswer: return tr("No answer within %1 s").arg(seconds(m_connectLimitMs));
    case NoData: return tr("No data for %1 s").arg(seconds(m_noDataLimitMs));
    case Failed: return m_failure;
    }
    return QString();
}

void SocketWorker::connectTo(const QString& host, quint16 port) {
    m_host = host;
    m_port = port;
    m_active = true;
    reconnect();
}

void SocketWorker::stop() {
    m_active = false;
    m_retryTimer->stop();
    m_connectTimer->stop();
    m_noDataTimer->stop();
    m_socket->abort();
    m_partial.clear();
    m_discarding = false;
    setState(NotConnected);
}

// Starts a fresh attempt from any state: the retry and no-data timers stop, the old socket is
// aborted and any half-received line is dropped, so it cannot join the new stream.
void SocketWorker::reconnect() {
    m_retryTimer->stop();
    m_noDataTimer->stop();
    m_socket->abort();
    m_partial.clear();
    m_discarding = false;
    if (!m_active)
        return;
    setState(Connecting);
    m_connectTimer->start(m_connectLimitMs);
    m_socket->connectToHost(m_host, m_port);
}

void SocketWorker::scheduleRetry() {
    m_connectTimer->stop();
    m_noDataTimer->stop();
    if (m_active)
        m_retryTimer->start(m_retryMs);
}

void SocketWorker::setState(State state) {
    // Repeated states are not re-emitted, except Failed, whose text may differ between attempts.
    if (state == m_state && state != Failed)
        return;
    m_state = state;
    emit stateChanged(state);
}

void SocketWorker::onConnected() {
    m_connectTimer->stop();
    setState(Connected);
    m_noDataTimer->start(m_noDataLimitMs);
}

void SocketWorker::onReadyRead() {
    QStringList lines;
    bool any = false;
    // Everything available is drained in chunk-sized reads; the no-data timer restarts, and NoData
    // goes back to Connected, only if some bytes arrived.
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(READ_CHUNK);
        if (chunk.isEmpty())
            break;
        any = true;
        consume(chunk, lines);
    }
    if (!any)
        return;
    m_noDataTimer->start(m_noDataLimitMs);
    if (m_state == NoData)
        setState(Connected);
    if (!lines.isEmpty())
        emit linesReceived(lines);
}

// Splits a chunk at newline bytes and carries an unfinished line across chunks in m_partial. With
// MAX_LINE_BYTES at 1024, a 1500-byte line yields its first 1024 bytes plus the cut marker once
// the limit is passed; the other 476 bytes are skipped, and the newline only resets the discard
// flag.
void SocketWorker::consume(const QByteArray& chunk, QStringList& lines) {
    int start = 0;
    for (;;) {
        const int end = chunk.indexOf('\n', start);
        const int length = (end < 0 ? chunk.size() : end) - start;
        if (!m_discarding) {
            const int room = MAX_LINE_BYTES - m_partial.size();
            if (length > room) {
                m_partial.append(chunk.constData() + start, room);
                lines << displayText(m_partial) + cutMarker();
                m_partial.clear();
                m_discarding = true;
            } else {
                m_partial.append(chunk.constData() + start, length);
            }
        }
        if (end < 0)
            return;
        if (!m_discarding) {
            // A CR just before the LF is removed, so CRLF and LF endings give the same text.
            if (m_partial.endsWith('\r'))
                m_partial.chop(1);
            lines << displayText(m_partial);
        }
        m_partial.clear();
        m_discarding = false;
        start = end + 1;
    }
}

void SocketWorker::onDisconnected() {
    // Only an established connection counts as lost; trouble while still connecting is handled by
    // onError or by the connect timer.
    if (!m_active || (m_state != Connected && m_state != NoData))
        return;
    setState(Lost);
    scheduleRetry();
}

void SocketWorker::onError() {
    if (!m_active)
        return;
    const auto error = m_socket->error();
    // During an attempt, a refusal gets its own state and any other error shows the socket's text;
    // both cases abort and wait for the retry.
    if (m_state == Connecting) {
        if (error == QAbstractSocket::ConnectionRefusedError) {
            setState(Refused);
        } else {
            m_failure = m_socket->errorString();
            setState(Failed);
        }
        m_socket->abort();
        scheduleRetry();
    } else if (m_state == Connected || m_state == NoData) {
        // An error on a live connection counts only once the socket is no longer connected;
        // otherwise the connection keeps its state.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            setState(Lost);
            scheduleRetry();
        }
    }
}
