// Real-time MT datagrams: up to four of them sent over loopback to the extractor, which reads
// them on its socket as it does on a survey network (the group is never joined, so nothing
// leaves the machine) and hands the records of the listened receivers on. It documents
// nothing: a datagram it cannot use is dropped.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "viewers/RTMTDataExtractor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

namespace {
struct Loopback {
    Loopback()
        : extractor({10128, 7}, nullptr, 0, QHostAddress(QStringLiteral("225.0.0.25")),
                    QHostAddress(QStringLiteral("127.0.0.1"))) {
        sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&extractor, &RTMTDataExtractor::dataReady, [this](const RTMTBatch& batch) {
            for (const QList<RTMT_DATA>& records : batch)
                received += records.size();
            ++batches;
        });
    }
    RTMTDataExtractor extractor;
    QUdpSocket sender;
    int batches = 0;
    int received = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Loopback* loop = new Loopback;
    const auto datagrams = orvfuzz::parts(data, size, 4);
    int sent = 0;
    for (const std::string& d : datagrams) {
        if (d.size() > 65507)
            continue;
        if (loop->sender.writeDatagram(d.data(), qint64(d.size()), QHostAddress::LocalHost,
                                       loop->extractor.localPort()) >= 0)
            ++sent;
    }
    // Every datagram read, in one or more batches; a lost one ends the wait after a second.
    const int before = loop->batches;
    QElapsedTimer clock;
    clock.start();
    while (sent > 0 && clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (loop->batches > before && !loop->extractor.findChild<QUdpSocket*>()->hasPendingDatagrams())
            break;
    }
    return 0;
}
