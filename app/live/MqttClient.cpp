/*
 * Runs a libmosquitto client on the Qt event loop, with no library thread. Socket notifiers on the
 * library's socket and a 100 ms timer call service(), which gives mosquitto_loop one non-blocking
 * pass and decides what a lost socket means. Library callbacks and failures only update state and
 * queue events; dispatch() later emits them as signals from the event loop. Published messages are
 * kept by message id until their confirmation is emitted, and a connection lost after it was up
 * may be retried by a single-shot timer.
 */
#include "live/MqttClient.h"

#include <QDebug>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/socket.h>

namespace QMQTT {

namespace {
// How often the protocol library gets its housekeeping (keep-alive, retries, TLS steps that
// need no socket event) while a connection exists.
constexpr int HOUSEKEEPING_MS = 100;
// MQTT 3.1.1 connection refusal codes.
constexpr int CONNACK_BAD_PROTOCOL = 1;
constexpr int CONNACK_ID_REJECTED = 2;
constexpr int CONNACK_UNAVAILABLE = 3;
constexpr int CONNACK_BAD_CREDENTIALS = 4;
constexpr int CONNACK_NOT_AUTHORIZED = 5;

void initLibrary() {
    static std::once_flag once;
    // The library is set up once per process, lazily on the first connect, and call_once makes
    // that hold across threads.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

ClientError fromConnack(int rc) {
    // Any code other than the five known refusals maps to UnknownError.
    switch (rc) {
    case CONNACK_BAD_PROTOCOL: return MqttUnacceptableProtocolVersionError;
    case CONNACK_ID_REJECTED: return MqttIdentifierRejectedError;
    case CONNACK_UNAVAILABLE: return MqttServerUnavailableError;
    case CONNACK_BAD_CREDENTIALS: return MqttBadUserNameOrPasswordError;
    case CONNACK_NOT_AUTHORIZED: return MqttNotAuthorizedError;
    default: return UnknownError;
    }
}
} // namespace

Client::Client(QObject* parent) : QObject(parent) {
    // The housekeeping timer runs only while a library handle exists; it starts after a successful
    // connect call and stops in closeSocket.
    m_housekeeping = new QTimer(this);
    m_housekeeping->setInterval(HOUSEKEEPING_MS);
    connect(m_housekeeping, &QTimer::timeout, this, &Client::service);
    // A reconnect simply calls connectToHost, which discards the old handle first.
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &Client::connectToHost);
}

Client::~Client() {
    // The handle is destroyed directly, without the disconnect message that disconnectFromHost
    // sends.
    closeSocket();
}

void Client::setTls(bool on, const QString& caFile) {
    // These settings take effect at the next connectToHost.
    m_tls = on;
    m_caFile = caFile;
}

void Client::connectToHost() {
    // Each call starts from scratch, so any previous handle, error texts and in-flight messages
    // are dropped.
    closeSocket();
    initLibrary();
    m_userDisconnect = false;
    m_tcpUp = false;
    m_lastErrorText.clear();
    m_lastLogError.clear();
    m_inFlight.clear();

    const QByteArray id = m_clientId.toUtf8();
    // An empty client id passes null, which lets the library pick one; null requires a clean
    // session, hence true. Passing this as user data is what the static callbacks receive as self.
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!m_mosq) {
        m_lastErrorText = tr("The message-broker client could not be created.");
        fail(UnknownError);
        return;
    }
    mosquitto_connect_callback_set(m_mosq, &Client::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &Client::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &Client::onPublish);
    mosquitto_log_callback_set(m_mosq, &Client::onLog);
    // Protocol 3.1.1 is what the CONNACK codes mapped by fromConnack belong to.
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);

    // A password is sent only with a username, and an empty password is sent as none.
    if (!m_username.isEmpty()) {
        const QByteArray user = m_username.toUtf8();
        mosquitto_username_pw_set(m_mosq, user.constData(),
                                  m_password.isEmpty() ? nullptr : m_password.constData());
    }
    if (m_tls) {
        int rc = MOSQ_ERR_SUCCESS;
        // TLS uses either the given CA file or the system's certificate store, and then peer
        // verification is required. A failure in any of these steps is reported as
        // SslHandshakeError.
        if (!m_caFile.isEmpty()) {
            const QByteArray ca = m_caFile.toLocal8Bit();
            rc = mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        } else {
            rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(m_mosq, 1 /* verify the peer */, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_lastErrorText = tr("The CA file \"%1\" cannot be used: %2").arg(m_caFile, QString::fromUtf8(mosquitto_strerror(rc)));
            fail(SslHandshakeError);
            return;
        }
    }

    // The username is logged, never the password.
    qInfo().noquote() << QStringLiteral("Connecting to message broker %1:%2 as \"%3\"%4")
                             .arg(m_host)
                             .arg(m_port)
                             .arg(m_username, m_tls ? QStringLiteral(" over TLS") : QString());
    // The state is set before the call so onConnect, which accepts a CONNACK only while
    // connecting, can act on it.
    m_state = STATE_CONNECTING;
    const QByteArray host = m_host.toUtf8();
    // errno is cleared and read right after the call, before anything else can overwrite it.
    errno = 0;
    const int rc = mosquitto_connect_async(m_mosq, host.constData(), m_port, m_keepAlive);
    const int err = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        if (rc == MOSQ_ERR_ERRNO && err == ECONNREFUSED) {
            fail(SocketConnectionRefusedError);
        } else if (rc == MOSQ_ERR_EAI) {
            m_lastErrorText = tr("Host %1 not found.").arg(m_host);
            fail(SocketHostNotFoundError);
        } else if (rc == MOSQ_ERR_TLS) {
            fail(SslHandshakeError);
        } else {
            m_lastErrorText = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(err))
                                                   : QString::fromUtf8(mosquitto_strerror(rc));
            fail(UnknownError);
        }
        return;
    }
    // Only now does a socket exist to watch, so the notifiers and the timer start here.
    syncNotifiers();
    m_housekeeping->start();
}

void Client::disconnectFromHost() {
    // The flag keeps service() from scheduling a reconnect for this closing.
    m_userDisconnect = true;
    m_reconnectTimer->stop();
    const bool wasConnected = m_state == STATE_CONNECTED;
    if (m_mosq && wasConnected) {
        mosquitto_disconnect(m_mosq);
        // One immediate loop pass tries to send the disconnect message before the handle is
        // destroyed.
        mosquitto_loop(m_mosq, 0, 1);
    }
    closeSocket();
    m_state = STATE_DISCONNECTED;
    // Only a connection that was up reports disconnected; an attempt still connecting ends
    // silently.
    if (wasConnected) {
        m_events.push_back({Event::Disconnected, 0});
        scheduleDispatch();
    }
}

quint16 Client::publish(const Message& message) {
    // A return of 0 means nothing was sent, whether the client was not connected or the library
    // refused.
    if (!m_mosq || m_state != STATE_CONNECTED)
        return 0;
    const QByteArray topic = message.topic().toUtf8();
    const QByteArray payload = message.payload();
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, topic.constData(), payload.size(), payload.constData(),
                                     message.qos(), message.retain());
    if (rc != MOSQ_ERR_SUCCESS) {
        m_lastErrorText = QString::fromUtf8(mosquitto_strerror(rc));
        m_events.push_back({Event::Error, UnknownError});
        scheduleDispatch();
        return 0;
    }
    // The copy carries the library's message id and stays in flight until dispatch emits published
    // for it.
    Message sent = message;
    sent.setId(static_cast<quint16>(mid));
    m_inFlight.insert(mid, sent);
    // The write notifier is re-enabled because the library now has data waiting to go out.
    syncNotifiers();
    return static_cast<quint16>(mid);
}

void Client::onConnect(mosquitto*, void* self, int rc) {
    auto* client = static_cast<Client*>(self);
    // Callbacks run inside mosquitto_loop, called from service or disconnectFromHost. A CONNACK
    // arriving in any state other than connecting is ignored.
    if (client->m_state != STATE_CONNECTING)
        return;
    if (rc == 0) {
        client->m_state = STATE_CONNECTED;
        client->m_events.push_back({Event::Connected, 0});
    } else {
        client->m_state = STATE_DISCONNECTED;
        client->m_events.push_back({Event::Error, fromConnack(rc)});
    }
}

void Client::onDisconnect(mosquitto*, void*, int) {
    // The outcome is decided in service(), after the library has returned.
}

void Client::onPublish(mosquitto*, void* self, int mid) {
    auto* client = static_cast<Client*>(self);
    // Ids no longer tracked, such as those dropped by a new connectToHost, raise no event.
    if (client->m_inFlight.contains(mid))
        client->m_events.push_back({Event::Published, mid});
}

void Client::onLog(mosquitto*, void* self, int level, const char* text) {
    // Kept only to explain a failure; the library's log lines never hold the password.
    if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) && text)
        static_cast<Client*>(self)->m_lastLogError = QString::fromUtf8(text);
}

bool Client::checkTcpResult() {
    // Once the TCP link is known to be up, or there is no socket at all, the check passes at once.
    if (m_tcpUp || m_fd < 0)
        return true;
    int soError = 0;
    socklen_t len = sizeof(soError);
    // During a non-blocking connect, SO_ERROR holds the reason the connect failed, if it did.
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError != 0) {
        if (soError == ECONNREFUSED) {
            fail(SocketConnectionRefusedError);
        } else {
            m_lastErrorText = QString::fromLocal8Bit(std::strerror(soError));
            fail(UnknownError);
        }
        return false;
    }
    sockaddr_storage peer{};
    socklen_t peerLen = sizeof(peer);
    // getpeername succeeds only once the connection is established. Until then the check returns
    // true and is repeated on the next call.
    if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0)
        m_tcpUp = true;
    return true;
}

void Client::service() {
    // The notifiers and the timer both land here, so a call without a handle is ignored.
    if (!m_mosq)
        return;
    if (m_state == STATE_CONNECTING && !checkTcpResult())
        return;
    errno = 0;
    // A zero timeout keeps this pass from blocking the event loop, and it handles at most one
    // packet.
    const int rc = mosquitto_loop(m_mosq, 0, 1);
    const int err = errno;
    // While the socket lives, the notifiers follow the library's current socket and write needs,
    // and any events the callbacks queued are dispatched.
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(m_mosq) >= 0) {
        syncNotifiers();
        scheduleDispatch();
        return;
    }
    // The connection is gone: refused, failed its handshake, closed by the broker or lost.
    const ConnectionState was = m_state;
    if (was == STATE_CONNECTING) {
        // During connecting, a TLS error code or a logged line mentioning SSL or certificate
        // counts as a failed handshake, and the log line becomes the error text.
        if (rc == MOSQ_ERR_TLS || m_lastLogError.contains(QLatin1String("SSL"), Qt::CaseInsensitive)
            || m_lastLogError.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) {
            m_lastErrorText = m_lastLogError;
            fail(SslHandshakeError);
        } else if (rc == MOSQ_ERR_ERRNO && err == ECONNREFUSED) {
            fail(SocketConnectionRefusedError);
        } else {
            // Any other loss while connecting is reported as the remote host closing the
            // connection.
            fail(SocketRemoteHostClosedError);
        }
        return;
    }
    closeSocket();
    m_state = STATE_DISCONNECTED;
    if (was == STATE_CONNECTED) {
        qInfo().noquote() << QStringLiteral("Connection to message broker %1:%2 lost").arg(m_host).arg(m_port);
        m_events.push_back({Event::Disconnected, 0});
        // Only a connection that was up, lost without disconnectFromHost, is retried, and only
        // with auto-reconnect on.
        if (m_autoReconnect && !m_userDisconnect)
            m_reconnectTimer->start(m_reconnectMs);
    }
    scheduleDispatch();
}

void Client::syncNotifiers() {
    // A socket of -1 means none, and then the notifiers are dropped.
    const int fd = m_mosq ? mosquitto_socket(m_mosq) : -1;
    if (fd != m_fd) {
        dropNotifiers();
        m_fd = fd;
        if (fd >= 0) {
            m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_readNotifier, &QSocketNotifier::activated, this, &Client::service);
            m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(m_writeNotifier, &QSocketNotifier::activated, this, &Client::service);
        }
    }
    // Writable sockets fire at once: listen for it only while something waits to go out or
    // the connection itself is still being made.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_mosq && (mosquitto_want_write(m_mosq) || !m_tcpUp));
}

void Client::dropNotifiers() {
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    // Resetting the socket to -1 makes the next syncNotifiers create notifiers for whatever socket
    // the library has then.
    m_fd = -1;
}

void Client::closeSocket() {
    m_housekeeping->stop();
    // The notifiers go before the handle is destroyed, so none is left watching the library's
    // closed socket.
    dropNotifiers();
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
}

void Client::fail(ClientError error) {
    closeSocket();
    m_state = STATE_DISCONNECTED;
    // The error is logged as its enum number.
    qInfo().noquote() << QStringLiteral("Message broker %1:%2: connection failed (%3)").arg(m_host).arg(m_port).arg(error);
    m_events.push_back({Event::Error, error});
    scheduleDispatch();
}

// Signals leave from the event loop, never from inside the protocol library or a caller's
// call, so a receiver may delete or restart the client in its slot.
void Client::scheduleDispatch() {
    // The flag collapses many events into one queued dispatch.
    if (m_events.empty() || m_dispatchQueued)
        return;
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(this, &Client::dispatch, Qt::QueuedConnection);
}

void Client::dispatch() {
    m_dispatchQueued = false;
    QPointer<Client> alive(this);
    std::vector<Event> events;
    // The events are swapped out first, so events queued by slots during this loop wait for the
    // next dispatch.
    events.swap(m_events);
    for (const Event& e : events) {
        if (!alive)
            return;
        switch (e.kind) {
        case Event::Connected: emit connected(); break;
        case Event::Disconnected: emit disconnected(); break;
        case Event::Published: {
            // take removes the message from the in-flight map; an id no longer there yields a
            // default-constructed Message.
            const Message message = m_inFlight.take(e.code);
            emit published(message, static_cast<quint16>(e.code));
            break;
        }
        case Event::Error: emit error(static_cast<ClientError>(e.code)); break;
        }
    }
}

} // namespace QMQTT
