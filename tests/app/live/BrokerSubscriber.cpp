/*
 * Wraps a libmosquitto client whose callbacks run on the library's network thread and record
 * connection, subscription and received messages under m_mutex, while the test thread polls that
 * state.
 */
#include "BrokerSubscriber.h"

#include <QElapsedTimer>
#include <QTest>

#include <mosquitto.h>

BrokerSubscriber::BrokerSubscriber() {
    mosquitto_lib_init();
    // this is the userdata, which lets the callbacks cast back to the object.
    m_mosq = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) {
        auto* s = static_cast<BrokerSubscriber*>(self);
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_connected = rc == 0;
    });
    mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
        auto* s = static_cast<BrokerSubscriber*>(self);
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_subscribed = true;
    });
    mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* s = static_cast<BrokerSubscriber*>(self);
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_received.push_back({QString::fromUtf8(m->topic),
                                 QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->qos,
                                 m->retain});
    });
}

BrokerSubscriber::~BrokerSubscriber() {
    mosquitto_disconnect(m_mosq);
    // The loop thread is stopped before destroy so it no longer touches the handle being freed.
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

bool BrokerSubscriber::subscribe(quint16 port, const QString& user, const QString& password, const QString& topic) {
    mosquitto_username_pw_set(m_mosq, user.toUtf8().constData(), password.toUtf8().constData());
    // The connect call only sends the request; the broker's answer arrives through the connect
    // callback once the loop thread runs.
    if (mosquitto_connect(m_mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    mosquitto_loop_start(m_mosq);
    // Polls the flag under the lock every 10 ms for up to 5 s; QTest::qWait keeps the Qt event
    // loop of the code under test running meanwhile.
    auto waitFor = [this](const bool& flag) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (flag)
                    return true;
            }
            QTest::qWait(10);
        }
        return false;
    };
    if (!waitFor(m_connected))
        return false;
    if (mosquitto_subscribe(m_mosq, nullptr, topic.toUtf8().constData(), 1) != MOSQ_ERR_SUCCESS)
        return false;
    // Subscribing only sends the request; true only once the broker's grant has reached the
    // subscribe callback.
    return waitFor(m_subscribed);
}

std::vector<BrokerSubscriber::Received> BrokerSubscriber::received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so the callback thread may keep appending.
    return m_received;
}

void BrokerSubscriber::listen(int ms) const {
    QTest::qWait(ms);
}
