// Reading the recording library's rows: 1000 recordings of 5 channels each (every fifth a CSAMT
// receiver), loaded from their metadata into rows, then data() asked for every computed column.
//   Prints the average time of one call per column group (floor 20 us on one core) and the read
//   calls the process made while asking (must stay 0: the grid store and the sensor catalogue are
//   read once, before).
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/CsamtRxRecordingDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Read system calls of this process so far.
long long readCalls() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

std::vector<std::unique_ptr<RecordingDataItem>> loadRows(orvtest::TempDir& dir, int count) {
    dir.subdir("project");
    QFile marker(QString::fromStdString(dir.file("project/.project")));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
    std::deque<orvtest::SyntheticRecording> recs;
    std::vector<std::unique_ptr<RecordingDataItem>> rows;
    for (int i = 0; i < count; ++i) {
        const bool csamt = i % 5 == 4;
        recs.emplace_back(dir.subdir("project"));
        auto& rec = recs.back();
        rec.start = 1600000000u + 3600u * static_cast<uint32_t>(i);
        rec.surveyTechnique = csamt ? 2 : 1;
        rec.writeRaw = false;
        rec.writeDecimated = false;
        rec.latitude = 45 + i * 0.001;
        rec.addStandardMTChannels();
        rec.write();
        std::unique_ptr<RecordingDataItem> row;
        if (csamt)
            row = std::make_unique<CsamtRxRecordingDataItem>();
        else
            row = std::make_unique<MtRecordingDataItem>();
        RecDataItemIO(QString::fromStdString(rec.folderPath()), true).loadRecordingData(row.get());
        rows.push_back(std::move(row));
    }
    return rows;
}

template <typename Ask>
void timeColumns(const char* what, const std::vector<int>& columns, Ask ask) {
    // One warm-up pass reads whatever is read once (grid store, catalogue).
    long long calls = 0;
    ask(columns, calls);
    calls = 0;
    // Reading the counter costs read calls of its own: measured once with nothing in between.
    const long long probe = readCalls();
    const long long overhead = readCalls() - probe;
    const long long readsBefore = readCalls();
    QElapsedTimer clock;
    clock.start();
    ask(columns, calls);
    const double us = clock.nsecsElapsed() / 1e3 / static_cast<double>(calls);
    std::printf("%-28s %9lld calls  %7.2f us/call (floor 20)  read calls while asking: %lld\n", what, calls, us,
                readCalls() - readsBefore - overhead);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    orvtest::TempDir dir("orv_bench_recording_rows");
    const auto rows = loadRows(dir, count);
    volatile int sink = 0;
    const std::vector<int> recordingColumns = {
        RecordingDataCol::StationName, RecordingDataCol::StartTimeText, RecordingDataCol::StopTimeText,
        RecordingDataCol::SummaryHtml, 81, 82, 83, 84, RecordingDataCol::RecordingWarnings,
        101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
    timeColumns("recording rows", recordingColumns, [&](const std::vector<int>& cols, long long& calls) {
        for (const auto& row : rows)
            for (int c : cols) {
                sink = sink + row->data(c, Qt::DisplayRole).isValid();
                ++calls;
            }
    });
    const std::vector<int> channelColumns = {ChannelDataCols::ChanSensorTypeName, ChannelDataCols::ChanWarnings,
                                             ChannelDataCols::ChanDipoleLength, ChannelDataCols::ChanDipoleCentre,
                                             ChannelDataCols::ChanDipolePosition};
    timeColumns("channel rows", channelColumns, [&](const std::vector<int>& cols, long long& calls) {
        for (const auto& row : rows)
            for (int k = 0; k < row->childCount(); ++k)
                for (int c : cols) {
                    sink = sink + row->child(k)->data(c, Qt::DisplayRole).isValid();
                    ++calls;
                }
    });
    return 0;
}
