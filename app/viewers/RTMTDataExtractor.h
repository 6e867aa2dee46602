#pragma once

#include "core/VtThread.h"
#include "viewers/RTMT_DATA.h"

#include <QHostAddress>
#include <QList>
#include <QMap>

#include <condition_variable>
#include <mutex>

class QJsonObject;
class QUdpSocket;

using RTMTBatch = QMap<int, QList<RTMT_DATA>>;

// Listens to the real-time MT datagrams that receivers multicast on the local network and hands
// the records of the listened receivers to the viewer, one batch per socket notification.
// The object and its socket live on the GUI thread; the thread only asks that thread to join the
// group and reports the result.
class RTMTDataExtractor : public VtThread {
    Q_OBJECT

public:
    static constexpr quint16 DEFAULT_PORT = 7463;
    static const char* const DEFAULT_GROUP;

    // `port` 0 binds an ephemeral port. A non-null `expectedSender` accepts datagrams from that
    // address only; null accepts any sender.
    RTMTDataExtractor(QList<int> receivers, QObject* parent = nullptr, quint16 port = DEFAULT_PORT,
                      const QHostAddress& group = QHostAddress(QString::fromLatin1(DEFAULT_GROUP)),
                      const QHostAddress& expectedSender = QHostAddress());
    ~RTMTDataExtractor() override;

    void listenToReceiver(int id);
    quint16 localPort() const;
    QHostAddress groupAddress() const { return m_groupAddress; }

signals:
    void dataReady(QMap<int, QList<RTMT_DATA>> data);
    void connectionUpdated(bool connected);

public slots:
    void run() override;
    void processDatagrams();
    void parseJson(QJsonObject& object);

private:
    bool joinGroup();

    QUdpSocket* m_socket = nullptr;
    QHostAddress m_groupAddress;
    QList<int> m_receivers;
    RTMTBatch m_batch;
    QHostAddress m_expectedSender;

    // Hand-over of the join result from the GUI thread to run; `m_abandoned` lets the destructor
    // end a run that still waits for it.
    std::mutex m_joinMutex;
    std::condition_variable m_joinCond;
    bool m_joinDone = false;
    bool m_joined = false;
    bool m_abandoned = false;
};
