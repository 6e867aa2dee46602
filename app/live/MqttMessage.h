/*
 * A plain value type for one outgoing broker message: id, topic, payload, QoS level and retain
 * flag, each with its own getter and setter.
 */
#pragma once

#include <QByteArray>
#include <QString>

namespace QMQTT {

// One application message for the broker: where it goes, what it carries, how it is kept.
class Message {
public:
    Message() = default;
    // qos and retain default to 0 and false; the dialog passes an id of 0 and takes the wire id
    // from the client's publish result instead.
    Message(quint16 id, const QString& topic, const QByteArray& payload, quint8 qos = 0, bool retain = false)
        : m_id(id), m_topic(topic), m_payload(payload), m_qos(qos), m_retain(retain) {}

    quint16 id() const { return m_id; }
    void setId(quint16 id) { m_id = id; }
    QString topic() const { return m_topic; }
    void setTopic(const QString& topic) { m_topic = topic; }
    QByteArray payload() const { return m_payload; }
    void setPayload(const QByteArray& payload) { m_payload = payload; }
    quint8 qos() const { return m_qos; }
    void setQos(quint8 qos) { m_qos = qos; }
    bool retain() const { return m_retain; }
    void setRetain(bool retain) { m_retain = retain; }

private:
    quint16 m_id = 0;
    QString m_topic;
    QByteArray m_payload;
    quint8 m_qos = 0;
    bool m_retain = false;
};

} // namespace QMQTT
