// The processing set-up proxy over 2000 recordings of 10 channels each.
//   Prints the milliseconds of (1) a filter change plus a sort, and (2) reading the display,
//   tooltip and decoration of the warning column for every channel, as a view's paint does.
//   Floor: each under 200 ms.
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/ProcSetupProxyModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int recordings = 2000, channels = 10;
    const QDateTime base(QDate(2021, 3, 4), QTime(8, 0), Qt::UTC);
    const char* tags[channels] = {"E1", "E2", "E3", "E4", "H1", "H2", "H3", "H4", "H5", "H6"};

    RecordingModel model;
    QList<RecordingDataItem*> rows;
    for (int i = 0; i < recordings; ++i) {
        auto* rec = new MtRecordingDataItem();
        // The IDs are scrambled: 7919 is prime and does not divide 2000, so (i * 7919) % 2000 runs
        // through 0..1999 once each. For example, i = 1 gives "11919_2021" and i = 2 gives
        // "11838_2021", so the IDs are unique but not in insertion order.
        rec->setData(RC::UniqueID, QString::number(10000 + (i * 7919) % recordings) + "_2021");
        rec->setData(RC::StationName, QStringLiteral("S%1").arg(i));
        rec->setData(RC::InstrumentID, QString::number(10000 + i));
        // Starts cycle through 50 slots ten minutes apart, e.g. i = 7 and i = 57 both start at
        // 09:10; each stop is two hours after its start.
        rec->setData(RC::StartDateTime, base.addSecs((i % 50) * 600));
        rec->setData(RC::StopDateTime, base.addSecs((i % 50) * 600 + 7200));
        // Recordings whose index is not a multiple of 3 get KVR6, the others KVR4N, so about two
        // thirds pass the receiver filter.
        rec->setData(RC::RxType, int(i % 3 ? RECEIVER_KVR6 : RECEIVER_KVR4N));
        // Every recording gets the same decimation scheme value that the filter below asks for.
        rec->setData(RC::DecimationScheme, QVariant::fromValue(decimationScheme(0xC0000000u | (2u << 10) | 1u)));
        for (int c = 0; c < channels; ++c) {
            auto* chan = new ChannelDataItem(tags[c], ChannelItem, rec);
            // The four E channels get type 0 and the six H channels type 1.
            chan->setData(CC::ChanTypeCol, c < 4 ? 0 : 1);
            // A channel is switched off when i + c is a multiple of 9, about one channel in nine.
            chan->setData(CC::ChanOn, (i + c) % 9 != 0);
            chan->setData(CC::ChanSensorTypeIdx, 1);
            // When i + c is a multiple of 5 the detected sensor is "Not Present", so channels
            // differ in what they report.
            chan->setData(CC::ChanSensorTypeDetected, (i + c) % 5 == 0 ? "Not Present" : "other");
            // Odd channels get a minimum of 10 above their maximum of 5; even channels get 0 to 5.
            chan->setData(CC::ChanMinSampleValue, c % 2 ? 10 : 0);
            chan->setData(CC::ChanMaxSampleValue, 5);
            rec->appendChild(chan);
        }
        rows << rec;
    }
    model.insertRecs(rows);

    ProcSetupProxyModel proxy(PROCESS_PARALLEL);
    proxy.setSourceModel(&model);

    QElapsedTimer t;
    t.start();
    // The filter keeps 09:00 to 09:30 and KVR6 receivers. The listed count is printed so that a
    // change in filtering shows beside the time.
    ProcSetupFilter f;
    f.start = base.addSecs(3600);
    f.stop = base.addSecs(5400);
    f.receiverType = RECEIVER_KVR6;
    f.decimationScheme = decimationScheme(0xC0000000u | (2u << 10) | 1u);
    proxy.setFilter(f);
    proxy.sort(0);
    const qint64 filterMs = t.elapsed();
    const int listed = proxy.rowCount();

    // A default-constructed filter replaces the narrow one before the paint pass is timed.
    proxy.setFilter(ProcSetupFilter());
    t.restart();
    // The string and byte sizes are summed and printed, so the reads cannot be dropped and their
    // content size shows.
    qint64 bytes = 0;
    for (int r = 0; r < proxy.rowCount(); ++r) {
        const QModelIndex rec = proxy.index(r, 0);
        for (int c = 0; c < proxy.rowCount(rec); ++c) {
            // Channel rows are children of the recording index, and only the warning column is
            // read.
            const QModelIndex cell = proxy.index(c, ProcSetupProxyModel::WARNING_COLUMN, rec);
            bytes += cell.data(Qt::DisplayRole).toString().size();
            bytes += cell.data(Qt::ToolTipRole).toString().size();
            bytes += cell.data(Qt::DecorationRole).toByteArray().size();
        }
    }
    const qint64 paintMs = t.elapsed();

    std::printf("set-up proxy, %d recordings x %d channels\n", recordings, channels);
    std::printf("  filter change + sort: %lld ms (%d listed)   floor 200 ms\n", (long long)filterMs, listed);
    std::printf("  warning column display+tooltip+decoration of every channel: %lld ms (%lld bytes)   floor 200 ms\n",
                (long long)paintMs, (long long)bytes);
    // The exit status is nonzero when either timing reaches 200 ms.
    return filterMs < 200 && paintMs < 200 ? 0 : 1;
}
