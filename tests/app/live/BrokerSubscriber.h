#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

struct mosquitto;

// A subscriber of the test, straight on the protocol library with its own network thread, so
// it receives while the code under test runs the Qt event loop.
class BrokerSubscriber {
public:
    struct Received {
        QString topic;
        QByteArray payload;
        int qos;
        bool retained;
    };

    BrokerSubscriber();
    ~BrokerSubscriber();
    BrokerSubscriber(const BrokerSubscriber&) = delete;
    BrokerSubscriber& operator=(const BrokerSubscriber&) = delete;

    // Connects, subscribes with QoS 1 and waits for the broker's grant.
    bool subscribe(quint16 port, const QString& user, const QString& password, const QString& topic);
    std::vector<Received> received() const;
    // Keeps the Qt event loop running for `ms` while the subscriber listens.
    void listen(int ms) const;

private:
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    bool m_connected = false;
    bool m_subscribed = false;
};
