/*
 * Receives multicast UDP datagrams, strips each to 7-bit text, parses it as a JSON object and
 * collects the records of listened receivers into a per-receiver batch, which is emitted once per
 * readyRead. The socket belongs to the thread the object was created on. run, on the worker
 * thread, only gets that thread to join the group and reports the outcome through
 * connectionUpdated. A mutex-guarded hand-over between run and the destructor keeps either one
 * from waiting forever.
 */
#include "viewers/RTMTDataExtractor.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QDebug>
#include <QUdpSocket>
#include <QUuid>

#include <cmath>
#include <limits>

const char* const RTMTDataExtractor::DEFAULT_GROUP = "225.0.0.25";

namespace {
// A missing or non-numeric field reads as 0.0, so a datagram without Zxy still yields a record.
double readDouble(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// A whole number within 32 bits; anything else reads as 0.
qint32 readWholeInt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Example: 42.0 gives 42, while 3.5, NaN or 1e10 all give 0.
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<qint32>::min() ||
        d > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(d);
}

// The id must be a JSON string of decimal digits: "17" gives 17, but the number 17 or "x17" give
// 0. 0 is also the failure value, so a malformed id passes parseJson only if receiver 0 is
// listened to.
qint32 readId(const QJsonObject& object) {
    const QJsonValue value = object.value(QLatin1String("rxid"));
    if (!value.isString())
        return 0;
    bool ok = false;
    const int id = value.toString().toInt(&ok, 10);
    return ok ? id : 0;
}
} // namespace

RTMTDataExtractor::RTMTDataExtractor(QList<int> receivers, QObject* parent, quint16 port,
                                     const QHostAddress& group, const QHostAddress& expectedSender)
    : VtThread(VT_THREAD_REALTIME_MT, QUuid::createUuid().toString(), parent),
      m_socket(new QUdpSocket(this)), m_groupAddress(group), m_receivers(std::move(receivers)),
      m_expectedSender(expectedSender) {
    // A failed bind is not reported here: the join then fails and says so.
    m_socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress);
    // Read from the bind on, so the socket never fills up while the join is pending.
    connect(m_socket, &QUdpSocket::readyRead, this, &RTMTDataExtractor::processDatagrams);
    // Registered by name so that batches can cross threads through queued signal connections.
    qRegisterMetaType<RTMT_DATA>("RTMT_DATA");
    qRegisterMetaType<QList<RTMT_DATA>>("QList<RTMT_DATA>");
    qRegisterMetaType<RTMTBatch>("QMap<int,QList<RTMT_DATA>>");
}

RTMTDataExtractor::~RTMTDataExtractor() {
    {
        std::lock_guard<std::mutex> lock(m_joinMutex);
        // Set before wait: if run still waits for a join queued to this thread, the flag wakes it,
        // because that queued call cannot run while this thread is blocked in wait.
        m_abandoned = true;
    }
    m_joinCond.notify_all();
    wait();
    m_socket->close();
    m_socket->deleteLater();
}

void RTMTDataExtractor::listenToReceiver(int id) {
    m_receivers.append(id);
}

quint16 RTMTDataExtractor::localPort() const {
    return m_socket->localPort();
}

bool RTMTDataExtractor::joinGroup() {
    return m_socket->joinMulticastGroup(m_groupAddress);
}

void RTMTDataExtractor::run() {
    bool joined = false;
    // Normally false, since run executes on the worker thread; equal threads mean run was called
    // directly and can join in place.
    if (QThread::currentThread() == thread()) {
        joined = joinGroup();
    } else {
        // The socket is not thread-safe: its own thread joins, this one waits for the answer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const bool ok = joinGroup();
                {
                    std::lock_guard<std::mutex> lock(m_joinMutex);
                    m_joined = ok;
                    m_joinDone = true;
                }
                m_joinCond.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(m_joinMutex);
        m_joinCond.wait(lock, [this] { return m_joinDone || m_abandoned; });
        // Woken by the destructor rather than by a result, so return without emitting anything.
        if (!m_joinDone)
            return;
        joined = m_joined;
    }
    emit connectionUpdated(joined);
}

void RTMTDataExtractor::processDatagrams() {
    m_batch.clear();
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        QByteArray datagram(static_cast<int>(qMax<qint64>(size, 0)), Qt::Uninitialized);
        QHostAddress sender;
        const qint64 read = m_socket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (read < 0)
            continue;
        datagram.truncate(static_cast<int>(read));
        if (!m_expectedSender.isNull() &&
            !m_expectedSender.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4)) {
            qDebug() << "Real-time MT datagram from an unexpected sender dropped:" << sender.toString();
            continue;
        }
        // Only 7-bit bytes other than NUL are kept; receivers pad and may send stray bytes.
        QByteArray cleaned;
        cleaned.reserve(datagram.size());
        // The signed cast makes every byte from 0x80 upward negative, so those bytes fail the test
        // along with 0.
        for (const char c : qAsConst(datagram))
            if (static_cast<signed char>(c) > 0)
                cleaned.append(c);
        // Text that is not a JSON object yields an empty object, whose id then reads as 0 in
        // parseJson.
        QJsonObject object = QJsonDocument::fromJson(cleaned).object();
        parseJson(object);
    }
    // Emitted even when every datagram was dropped, so listeners can receive an empty batch.
    emit dataReady(m_batch);
}

void RTMTDataExtractor::parseJson(QJsonObject& object) {
    const qint32 id = readId(object);
    if (!m_receivers.contains(id))
        return;
    RTMT_DATA record;
    record.rxid = id;
    record.f_Hz = readDouble(object, "f_Hz");
    const QJsonValue msg = object.value(QLatin1String("msg"));
    record.msg = msg.isString() ? msg.toString() : QString();
    record.v = readWholeInt(object, "v");
    record.t_s = readWholeInt(object, "t_s");
    record.Zxy = readDouble(object, "Zxy");
    record.Zyx = readDouble(object, "Zyx");
    // operator[] creates the receiver's list on its first record; records keep their arrival
    // order.
    m_batch[id].append(record);
}
