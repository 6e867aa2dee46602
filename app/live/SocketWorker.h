#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

// The connection to a receiver's status service: a non-blocking socket read on the GUI thread
// that turns the byte stream into display lines. The stream is untrusted: a line is bounded
// (longer ones are cut and marked, and the rest up to the next line end dropped), bytes that
// are not printable or not valid UTF-8 are shown escaped, and nothing is interpreted.
// A lost, refused or unanswered connection is retried at an interval while the worker runs.
class SocketWorker : public QObject {
    Q_OBJECT
public:
    enum State { NotConnected, Connecting, Connected, Refused, Lost, NoAnswer, NoData, Failed };
    Q_ENUM(State)

    static constexpr int MAX_LINE_BYTES = 1024;
    static constexpr int DEFAULT_CONNECT_LIMIT_MS = 5000;
    static constexpr int DEFAULT_NO_DATA_LIMIT_MS = 30000;
    static constexpr int DEFAULT_RETRY_MS = 5000;

    explicit SocketWorker(QObject* parent = nullptr);
    ~SocketWorker() override;

    // One received line as shown: printable text kept, other bytes and code points escaped.
    static QString displayText(const QByteArray& line);
    static QString cutMarker();

    State state() const { return m_state; }
    // The state as the user reads it; Failed carries the socket's own reason.
    QString stateText() const;
    bool isActive() const { return m_active; }

    void setConnectTimeLimit(int ms) { m_connectLimitMs = ms; }
    void setNoDataLimit(int ms) { m_noDataLimitMs = ms; }
    void setRetryInterval(int ms) { m_retryMs = ms; }
    int connectTimeLimit() const { return m_connectLimitMs; }
    int noDataLimit() const { return m_noDataLimitMs; }
    int retryInterval() const { return m_retryMs; }

public slots:
    // Connects at once (dropping a connection or a pending retry) and keeps retrying.
    void connectTo(const QString& host, quint16 port);
    void stop();

signals:
    void linesReceived(const QStringList& lines);
    void stateChanged(SocketWorker::State state);

private:
    void setState(State state);
    void reconnect();
    void scheduleRetry();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void consume(const QByteArray& chunk, QStringList& lines);

    QTcpSocket* m_socket = nullptr;
    QTimer* m_connectTimer = nullptr;
    QTimer* m_noDataTimer = nullptr;
    QTimer* m_retryTimer = nullptr;
    QString m_host;
    quint16 m_port = 0;
    bool m_active = false;
    State m_state = NotConnected;
    QString m_failure;
    QByteArray m_partial;
    bool m_discarding = false;
    int m_connectLimitMs = DEFAULT_CONNECT_LIMIT_MS;
    int m_noDataLimitMs = DEFAULT_NO_DATA_LIMIT_MS;
    int m_retryMs = DEFAULT_RETRY_MS;
};
