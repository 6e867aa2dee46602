// Opening a project's recording library: 500 decimated recordings of 5 channels, 240 files per
// channel level, read by the recording loader twice (the first open writes the own metadata
// copies), then one repaint of a tree view over the library's rows with the usual columns and the
// attachment count.
//   Prints milliseconds per recording of each open (floors on one core: first <= 25 ms, later
//   <= 12 ms), milliseconds per repaint (<= 100 ms) and the peak resident memory.
#include "common/RecordingDataCol.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

namespace {

double peakMB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void writeProject(const QString& project, int count) {
    for (int i = 0; i < count; ++i) {
        orvtest::SyntheticRecording rec(project.toStdString());
        rec.start = 1600000000u + 3600u * static_cast<uint32_t>(i);
        rec.decimationScheme = 0x40000000u | 1u | (6u << 10) | (1u << 22); // 24 kHz and 150 samples/s
        rec.writeRaw = false;
        rec.durationSeconds = 240;
        rec.decimatedSecondsPerFile = 1; // 240 small files per channel level
        rec.addStandardMTChannels();
        rec.write();
    }
}

QList<RecordingDataItem*> open(const QString& project, const char* what, int count) {
    RecordingLoader loader{QDir(project)};
    QList<RecordingDataItem*> items;
    QObject::connect(&loader, &RecordingLoader::recsLoaded,
                     [&](const QList<RecordingDataItem*>& loaded) { items += loaded; });
    QElapsedTimer clock;
    clock.start();
    loader.loadRecs(false);
    std::printf("%-12s %d recordings: %7.2f ms per recording; peak resident %.1f MB\n", what, items.size(),
                clock.nsecsElapsed() / 1e6 / count, peakMB());
    return items;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("v2.56.1.3");
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    orvtest::TempDir dir("orv_bench_recording_library");
    const QString project = QString::fromStdString(dir.subdir("project"));
    QFile marker(project + "/.project");
    if (!marker.open(QIODevice::WriteOnly))
        return 1;
    marker.close();
    writeProject(project, count);
    std::printf("project written; peak resident %.1f MB\n", peakMB());

    qDeleteAll(open(project, "first open", count));
    RecordingModel model;
    model.insertRecs(open(project, "later open", count));

    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    for (int c = 0; c < RecordingDataCol::Count; ++c)
        view.setColumnHidden(c, c > RecordingDataCol::SummaryHtml && c != RecordingDataCol::AttachmentCount);
    view.expandAll();
    view.resize(1600, 1000);
    view.show();
    view.grab(); // first paint builds the layout
    QElapsedTimer clock;
    clock.start();
    const int repaints = 5;
    for (int k = 0; k < repaints; ++k)
        view.grab();
    std::printf("repaint of %d recording rows (expanded): %.1f ms per repaint; peak resident %.1f MB\n",
                model.rowCount(), clock.nsecsElapsed() / 1e6 / repaints, peakMB());
    return 0;
}
