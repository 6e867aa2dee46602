#pragma once

#include "live/MqttMessage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;
struct mosquitto;

namespace QMQTT {

enum ClientError {
    UnknownError = 0,
    SocketConnectionRefusedError,
    SocketRemoteHostClosedError,
    SocketHostNotFoundError,
    SocketTimeoutError,
    SslHandshakeError,
    MqttUnacceptableProtocolVersionError,
    MqttIdentifierRejectedError,
    MqttServerUnavailableError,
    MqttBadUserNameOrPasswordError,
    MqttNotAuthorizedError,
};

enum ConnectionState { STATE_INIT = 0, STATE_CONNECTING, STATE_CONNECTED, STATE_DISCONNECTED };

// A message-broker client on the GUI thread: libmosquitto does the protocol, the Qt event loop
// drives it (socket notifiers and a housekeeping timer), so every signal arrives on the thread
// that owns the client and no thread is started. Publishing with QoS 1 reports `published`
// only when the broker has acknowledged the message.
//
// The password is handed to the protocol library and nowhere else: no log line, error text or
// debug print carries it.
class Client : public QObject {
    Q_OBJECT
public:
    explicit Client(QObject* parent = nullptr);
    ~Client() override;

    QString host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QString username() const { return m_username; }
    void setUsername(const QString& username) { m_username = username; }
    void setPassword(const QByteArray& password) { m_password = password; }
    QString clientId() const { return m_clientId; }
    void setClientId(const QString& id) { m_clientId = id; }
    bool autoReconnect() const { return m_autoReconnect; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    int autoReconnectInterval() const { return m_reconnectMs; }
    void setAutoReconnectInterval(int ms) { m_reconnectMs = ms; }
    int keepAlive() const { return m_keepAlive; }
    void setKeepAlive(int seconds) { m_keepAlive = seconds; }

    // TLS with the broker's certificate checked against `caFile`, or against the system's
    // certificate store when `caFile` is empty. There is deliberately no way to skip the check.
    void setTls(bool on, const QString& caFile = QString());
    bool isTls() const { return m_tls; }

    ConnectionState connectionState() const { return m_state; }
    bool isConnectedToHost() const { return m_state == STATE_CONNECTED; }
    // Text of the last failure from the protocol library (never holds the password).
    QString lastErrorText() const { return m_lastErrorText; }

public slots:
    void connectToHost();
    void disconnectFromHost();
    // The message id on the wire, or 0 when nothing could be queued (then `error` follows).
    quint16 publish(const QMQTT::Message& message);

signals:
    void connected();
    void disconnected();
    void published(const QMQTT::Message& message, quint16 msgid);
    void error(QMQTT::ClientError error);

private:
    struct Event {
        enum Kind { Connected, Disconnected, Published, Error } kind;
        int code = 0;
    };

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    void service();
    void syncNotifiers();
    void dropNotifiers();
    void fail(ClientError error);
    void closeSocket();
    void dispatch();
    void scheduleDispatch();
    bool checkTcpResult();

    QString m_host = QStringLiteral("localhost");
    quint16 m_port = 1883;
    QString m_username;
    QByteArray m_password;
    QString m_clientId;
    bool m_autoReconnect = false;
    int m_reconnectMs = 5000;
    int m_keepAlive = 60;
    bool m_tls = false;
    QString m_caFile;

    mosquitto* m_mosq = nullptr;
    ConnectionState m_state = STATE_INIT;
    bool m_tcpUp = false;
    bool m_userDisconnect = false;
    int m_fd = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_housekeeping = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    bool m_dispatchQueued = false;
    QHash<int, Message> m_inFlight;
    std::vector<Event> m_events;
    QString m_lastErrorText;
    QString m_lastLogError;
};

} // namespace QMQTT
