// Filtering the recording library: 5000 recordings of 8 channels, each judged by three layers
// at once (a station search, a group of 500 member ids, a user filter of six criteria, two on
// channels). The figure is the time of one full pass and the time per recording.
#include "filters/FilterCriterion.h"
#include "filters/RecordingFilterLayer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

namespace {
constexpr int kRecordings = 5000;
constexpr int kChannels = 8;
constexpr int kGroupMembers = 500;

// Joins a prefix of 10000 + i % 90 with the index padded to six digits, so every i gives a
// distinct id; for i = 123 the prefix is 10033 and the index part is 000123.
QString uniqueId(int i) { return QStringLiteral("%1_2021-03-05-%2").arg(10000 + i % 90).arg(i, 6, 10, QLatin1Char('0')); }

// Each recording is a top-level row of 111 items, with its values at UserRole in columns 0, 3, 12,
// 19, 41 and 93. Its eight channels are child rows of 45 items each, under the column-0 item.
void fill(QStandardItemModel& model) {
    const QDateTime start(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kRecordings; ++i) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 111; ++c)
            row.append(new QStandardItem);
        row[0]->setData(uniqueId(i), Qt::UserRole);
        row[3]->setData(QStringLiteral("North-%1").arg(i % 300), Qt::UserRole);
        // Recordings are an hour apart from the start time, so the last of 5000 falls about 208
        // days later, inside the user layer's one-year range.
        row[12]->setData(start.addSecs(3600LL * i), Qt::UserRole);
        row[19]->setData(i % 3, Qt::UserRole); // status as an int
        // Steps from 0.0 to 9.5 by 0.5, so LessThan 9.0 lets through the recordings with i % 20
        // below 18.
        row[41]->setData(0.5 * (i % 20), Qt::UserRole);
        row[93]->setData(i % 7 != 0, Qt::UserRole);
        for (int ch = 0; ch < kChannels; ++ch) {
            QList<QStandardItem*> channel;
            for (int c = 0; c < 45; ++c)
                channel.append(new QStandardItem);
            channel[0]->setData(QStringLiteral("%1%2").arg(ch < 4 ? 'E' : 'H').arg(ch % 4 + 1), Qt::UserRole);
            // Values run from 1000 to 1007, so only the eighth channel reaches the user layer's
            // 1007.
            channel[10]->setData(1000 + ch, Qt::UserRole);
            // 8 on the first channel of each group of four (E1 and H1), and 1 on the others.
            channel[18]->setData(ch % 4 == 0 ? 8 : 1, Qt::UserRole);
            row[0]->appendRow(channel);
        }
        model.appendRow(row);
    }
}

void BM_ThreeLayersOverTheLibrary(benchmark::State& state) {
    QStandardItemModel model;
    fill(model);
    RecordingFilterLayer search("Station Search");
    search.criteria = {FilterCriterion(1, RecordingData, 3, Contains, "north-1")};
    QStringList members;
    // Takes every tenth recording's id, from uniqueId(0) to uniqueId(4990), so the group holds a
    // tenth of the library.
    for (int i = 0; i < kGroupMembers; ++i)
        members << uniqueId(i * 10);
    RecordingFilterLayer group("Group");
    group.criteria = {FilterCriterion(1, RecordingData, 0, OneOf, members)};
    RecordingFilterLayer user("User");
    user.criteria = {
        FilterCriterion(1, RecordingData, 19, OneOf, QVariantList{0.0, 1.0}),
        FilterCriterion(1, RecordingData, 12, InRangeInclusive, QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC),
                        QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC)),
        FilterCriterion(1, RecordingData, 41, LessThan, 9.0),
        FilterCriterion(1, RecordingData, 93, EqualTo, true),
        FilterCriterion(1, ChannelData, 18, EqualTo, 8.0),
        FilterCriterion(1, ChannelData, 10, GreaterThanOrEqual, 1007),
    };
    int kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (int r = 0; r < kRecordings; ++r) {
            const QModelIndex index = model.index(r, 0);
            // The proxy asks every installed layer; count the rows that pass all of them.
            const bool a = search.filterAcceptsIndex(index);
            const bool b = group.filterAcceptsIndex(index);
            const bool c = user.filterAcceptsIndex(index);
            // All three layers run before their results are combined, so each layer is charged for
            // every row instead of stopping at the first rejection.
            kept += a && b && c;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = kept;
    // Divides the recordings judged over all iterations by the elapsed time and inverts the
    // result, giving time per recording; it is printed with 1000-based prefixes.
    state.counters["us_per_recording"] = benchmark::Counter(
        static_cast<double>(kRecordings) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ThreeLayersOverTheLibrary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
