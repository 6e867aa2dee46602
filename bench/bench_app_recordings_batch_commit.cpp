// Committing the multi-recording editor's pending edits: status and survey name of 300 MT
// recordings (five channels each), committed once through the recording model's metadata writer.
//   Prints the milliseconds per saved recording (floor 20 ms on one core: each save reads, merges
//   and writes one own copy) and the read calls per recording made during the commit.
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"
#include "recordings/MultiRecEditorProxyModel.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <deque>

namespace {

// Counts this process's read system calls so far from the syscr field of /proc/self/io. It returns
// -1 when the file cannot be opened or has no such line, so a difference of two results only means
// something when both succeed.
long long readCalls() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The count follows the six-character "syscr:" prefix, so mid(6) plus trimming leaves just the
    // number.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform has to be chosen before the application object is built so the
    // benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("v2.56.1.3");
    // An optional first argument replaces the default of 300 recordings; std::atoi gives 0 for
    // text that is not a number.
    const int count = argc > 1 ? std::atoi(argv[1]) : 300;

    orvtest::TempDir dir("orv_bench_batch");
    const std::string project = dir.subdir("project");
    // An empty .project marker is written in the project folder; whether the open succeeds is not
    // checked.
    QFile marker(QString::fromStdString(project + "/.project"));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
    // A deque keeps each SyntheticRecording at a fixed address as more are appended, and all of
    // them outlive the loop.
    std::deque<orvtest::SyntheticRecording> recs;
    QList<RecordingDataItem*> items;
    for (int i = 0; i < count; ++i) {
        recs.emplace_back(project);
        auto& rec = recs.back();
        // Starts are one hour apart, e.g. recording 2 starts at 1600007200, so no two recordings
        // share a start.
        rec.start = 1600000000u + 3600u * static_cast<uint32_t>(i);
        rec.writeRaw = false;
        rec.writeDecimated = false;
        rec.addStandardMTChannels();
        rec.write();
        // Each written folder is read back into a recording item, and all of them are inserted
        // into the model in one call.
        items << RecordingLoader::populateRecItem(QString::fromStdString(rec.folderPath()));
    }
    RecordingModel model;
    model.insertRecs(items);
    RecordingProxyModel proxy;
    proxy.setSourceModel(&model);
    MultiRecEditorProxyModel editor(&proxy, {});

    int survey = -1, status = -1;
    // Editor columns are found by the recording-model column they map to, using row 0's indices,
    // so the benchmark does not depend on the editor's column order.
    for (int c = 0; c < editor.columnCount(); ++c) {
        const int source = editor.mapToSource(editor.index(0, c)).column();
        if (source == RecordingDataCol::SurveyName)
            survey = c;
        if (source == RecordingDataCol::SiteStatus)
            status = c;
    }
    for (int row = 0; row < editor.rowCount(); ++row) {
        editor.setData(editor.index(row, survey), QStringLiteral("Bench survey"));
        editor.setData(editor.index(row, status), static_cast<int>(ITEM_APPROVED));
    }

    // The counter is read right before the timed commit, so the reads made while loading and
    // editing are left out.
    const long long readsBefore = readCalls();
    QElapsedTimer timer;
    timer.start();
    const CommitResult result = editor.commitChanges();
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long reads = readCalls() - readsBefore;

    std::printf("batch commit: %d recordings, status %d (%s)\n", count, result.status,
                result.message.toUtf8().constData());
    std::printf("  %.3f ms per saved recording (floor 20 ms), %.1f read calls per recording\n", ms / count,
                double(reads) / count);
    // The exit status is 1 unless every recording was saved, whatever the timing.
    return result.status == CommitResult::AllSaved ? 0 : 1;
}
