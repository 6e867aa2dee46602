// Channel data viewer: a 5-channel 24 kHz full-rate recording of 10 minutes; a 60-s chunk read
// and handed to the plot, the same with the power-line filter, and the longest chunk that asks
// nothing (291 s, about 7 000 000 samples per channel). Stacked viewer: 2000 stacks x 4 channels
// x 24 000 samples, one refresh. Peak resident memory is printed as a counter (kB).
// Attachments thumbnails and real-time MT datagrams. Thumbnails: a folder of 100 JPEG photos of
// 4000 x 3000 pixels; the time until every thumbnail is cached, the tasks started and the longest
// gap of a 10 ms GUI timer. Datagrams: 10 000 from a loopback sender into the extractor (never
// joined to a group) in bursts of 200, records per second (sending included) and batches.
#include "support/TempDir.h"
#include "viewers/ImageModel.h"
#include "viewers/RTMTDataExtractor.h"
#include "viewers/StackedTsViewer.h"
#include "viewers/VtChannelDataViewer.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "support/SyntheticRecording.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <sys/resource.h>
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int kPhotos = 100;

// Created on the first call and kept until exit by the static pointer. One gradient image is
// written 100 times as JPEG at quality 85, so every photo decodes alike. Pixel (2000, 1500) has
// red 2000 * 255 / 4000 = 127 and green 1500 * 255 / 3000 = 127.
const orvtest::TempDir& photoFolder() {
    static std::unique_ptr<orvtest::TempDir> dir;
    if (!dir) {
        dir = std::make_unique<orvtest::TempDir>("benchphotos");
        QImage photo(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 0xFF);
        }
        for (int i = 0; i < kPhotos; ++i)
            photo.save(QString::fromStdString(dir->file("photo" + std::to_string(i) + ".jpg")), "JPEG", 85);
    }
    return *dir;
}

void BM_ThumbnailsOfAPhotoFolder(benchmark::State& state) {
    const QString folder = QString::fromStdString(photoFolder().path());
    for (auto _ : state) {
        // Each iteration uses a fresh model, so no thumbnail is cached from a previous one.
        ImageModel model;
        model.setFilter(QDir::Files);
        model.setIconSize(QSize(200, 200));
        const QModelIndex root = model.setRootPath(folder);
        QElapsedTimer listing;
        listing.start();
        // Waits up to 30 s for the listing to show all 100 rows, before the measured clock starts.
        while (model.rowCount(root) < kPhotos && listing.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        // The 10 ms ticker records the longest interval between its ticks. Subtracting 10 gives
        // how far the GUI thread overran it.
        qint64 longestGap = 0;
        QElapsedTimer gap;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, gap.restart());
        });
        QElapsedTimer clock;
        clock.start();
        gap.start();
        ticker.start();
        int cached = 0;
        // Stops when all 100 rows hold an image, or after 120 s.
        while (cached < kPhotos && clock.elapsed() < 120000) {
            cached = 0;
            // The view asks for every visible decoration at every repaint.
            for (int row = 0; row < model.rowCount(root); ++row)
                if (model.data(model.index(row, 0, root), Qt::DecorationRole).type() == QVariant::Image)
                    ++cached;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Manual time runs from just before the ticker starts to the last count, and leaves out
        // the listing wait.
        state.SetIterationTime(clock.elapsed() / 1000.0);
        state.counters["tasks"] = model.tasksStarted();
        state.counters["cached"] = cached;
        state.counters["longest_stall_ms"] = static_cast<double>(longestGap - 10);
        state.counters["pool_threads"] = QThreadPool::globalInstance()->maxThreadCount();
    }
}
BENCHMARK(BM_ThumbnailsOfAPhotoFolder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DatagramBurst(benchmark::State& state) {
    constexpr int kDatagrams = 10000;
    RTMTDataExtractor extractor({10231}, nullptr, 0);
    QUdpSocket sender;
    // The sender is bound to loopback on any free port.
    sender.bind(QHostAddress(QHostAddress::LocalHost), 0);
    QList<QByteArray> payloads;
    // Payloads are built before timing. f_Hz cycles as 1000 / (1 + i % 60), from 1000 at i = 0 to
    // about 16.7 at i = 59, and t_s is the index.
    for (int i = 0; i < kDatagrams; ++i)
        payloads.append(QStringLiteral(R"({"rxid":"10231","f_Hz":%1,"msg":"rt","v":1,"t_s":%2,"Zxy":12.5,"Zyx":9.75})")
                            .arg(1000.0 / (1 + i % 60))
                            .arg(i)
                            .toUtf8());
    int records = 0;
    int batches = 0;
    // Each dataReady counts as one batch and adds the records under receiver 10231.
    QObject::connect(&extractor, &RTMTDataExtractor::dataReady, [&](const QMap<int, QList<RTMT_DATA>>& batch) {
        ++batches;
        records += batch.value(10231).size();
    });
    double parseSeconds = 0;
    for (auto _ : state) {
        records = 0;
        batches = 0;
        // Bursts of 200, each sent before the event loop runs, so each fits the socket buffer
        // and is read at one notification.
        constexpr int kBurst = 200;
        QElapsedTimer clock;
        clock.start();
        // Both loops give up after 20 s, so lost datagrams end the iteration by timeout instead of
        // hanging it.
        for (int first = 0; first < kDatagrams && clock.elapsed() < 20000; first += kBurst) {
            for (int i = first; i < first + kBurst; ++i)
                sender.writeDatagram(payloads[i], QHostAddress::LocalHost, extractor.localPort());
            // Events are pumped until this burst's 200 records have arrived.
            const int target = records + kBurst;
            while (records < target && clock.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        parseSeconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(parseSeconds);
    }
    state.counters["records"] = records;
    state.counters["batches"] = batches;
    // 10 000 / 200 = 50.
    state.counters["bursts"] = kDatagrams / 200;
    // This is the rate of the last iteration, with sending included.
    state.counters["records_per_s"] = records / parseSeconds;
}
BENCHMARK(BM_DatagramBurst)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ru_maxrss is the process's peak so far, in kilobytes on Linux, so a later benchmark's figure can
// carry an earlier one's peak.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One recording folder and its model, kept for the whole run.
struct LoadedRecording {
    // Members are built in declaration order, so dir exists before rec takes its path. The
    // recording is written before the loader reads the folder, and the proxy gets its source
    // before the row is inserted.
    explicit LoadedRecording(std::function<void(orvtest::SyntheticRecording&)> fill) : rec(dir.path()) {
        fill(rec);
        rec.write();
        proxy.setSourceModel(&model);
        model.insertRecs({RecordingLoader::populateRecItem(QString::fromStdString(rec.folderPath()))});
    }
    // Persistent index of the one recording, row 0 of the proxy.
    QPersistentModelIndex row() const { return QPersistentModelIndex(proxy.index(0, 0)); }
    orvtest::TempDir dir{"benchviewer"};
    orvtest::SyntheticRecording rec;
    RecordingModel model;
    RecordingProxyModel proxy;
};

// 600 s with standard MT channels, written once and shared by every argument set.
LoadedRecording& fullRate() {
    static LoadedRecording r([](orvtest::SyntheticRecording& rec) {
        rec.durationSeconds = 600;
        rec.addStandardMTChannels();
    });
    return r;
}

// range(0): chunk seconds; range(1): power-line filter on.
void BM_ChannelViewerChunk(benchmark::State& state) {
    LoadedRecording& r = fullRate();
    auto* viewer = new VtChannelDataViewer(FreqRangeStruct{1000.0, 0.01}, ViewTimeSeries);
    viewer->loadRecording(r.row());
    // The chunk length goes through the duration box and its editingFinished signal.
    auto* duration = viewer->findChild<QDoubleSpinBox*>("durationBox");
    duration->setValue(static_cast<double>(state.range(0)));
    emit duration->editingFinished();
    if (state.range(1))
        viewer->findChild<QComboBox*>("powerLineBox")->setCurrentIndex(1);
    auto* start = viewer->findChild<QDateTimeEdit*>("startTimeBox");
    int64_t offset = 0;
    for (auto _ : state) {
        // The start moves 7 s each iteration, modulo 200. Even at offset 196, a 291 s chunk ends
        // at 487 s, inside the 600 s recording.
        start->setDateTime(QDateTime::fromSecsSinceEpoch(r.rec.start + offset, Qt::UTC));
        QElapsedTimer clock;
        clock.start();
        viewer->refresh();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        offset = (offset + 7) % 200;
    }
    // Read after the last refresh, from the first channel.
    const double perChannel = static_cast<double>(viewer->shownSamples().first().size());
    state.counters["samples_per_channel"] = perChannel;
    state.counters["peak_rss_kB"] = static_cast<double>(peakRssKb());
    delete viewer;
}
BENCHMARK(BM_ChannelViewerChunk)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({291, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The power-line filter alone on one channel's 60-s chunk: samples per second on one core.
void BM_PowerLineFilter(benchmark::State& state) {
    // 60 s at 24 kHz: 1 440 000 samples of a 50 Hz sine.
    std::vector<double> samples(60 * 24000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(2 * M_PI * 50 * i / 24000.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(VtChannelDataViewer::filterPowerline(samples, 24000));
    // kIsRate divides samples times iterations by the elapsed time.
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(samples.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PowerLineFilter)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StackedViewerRefresh(benchmark::State& state) {
    // Survey technique 2 with a csamt_layout, and no raw or decimated files. There are four
    // channels of 2000 stacks, each stack 24 000 samples of 0.5, one a second from the start: 4 x
    // 2000 x 24 000 = 192 000 000 float samples.
    static LoadedRecording r([](orvtest::SyntheticRecording& rec) {
        rec.surveyTechnique = 2;
        rec.writeRaw = false;
        rec.writeDecimated = false;
        rec.editRecmeta = [](nlohmann::json& j) { j["layout"]["csamt_layout"] = {{"line_idx", 1}}; };
        const char* tags[] = {"E1", "E2", "H1", "H2"};
        for (int c = 0; c < 4; ++c) {
            auto& ch = rec.addChannel(c, tags[c]);
            orvtest::StackRecord s;
            s.sampleRate = 24000.f;
            s.txFrequency = 8.f;
            s.samples.assign(24000, 0.5f);
            for (unsigned k = 0; k < 2000; ++k) {
                s.time = rec.start + k;
                ch.stacks.push_back(s);
            }
        }
    });
    auto* viewer = new StackedTsViewer(FreqRangeStruct{1000.0, 0.01}, ViewTimeSeries);
    viewer->loadRecording(r.row());
    auto* next = viewer->findChild<QPushButton*>("nextButton");
    // Each iteration times one click of the next button.
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        next->click();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peakRssKb());
    delete viewer;
}
BENCHMARK(BM_StackedViewerRefresh)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    // Offscreen is forced even when a platform is already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
