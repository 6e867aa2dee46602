// Recording metadata: construction of many recording folders and the statistics reader.
//   (a) 500 receiver folders (version 11, five channels, a one-day "stats" file at 60-s
//       intervals) constructed read-only with 50 000 cities loaded: folders per second
//       (floor 100/s on one core) and the share of time in the nearest-city look-up;
//   (b) the same folders with their own copies (no conversion): floor 500/s;
//   (c) the statistics reader on 50 000 intervals x 8 channels in each layout: MB/s
//       (floor 50 MB/s) and the growth of peak resident memory (under 3x the file size).
#include "maps/GeonamesCity.h"
#include "recmeta/RecDataItemIO.h"
#include "recmeta/StatsFileReader.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticStats.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>
#include <deque>
#include <unistd.h>

namespace {
constexpr int kFolders = 500;
constexpr int kCities = 50000;

// This returns the named /proc/self/status field in MB, reading the number after the field name as
// kB. For example, field "VmHWM:" with "VmHWM:  51200 kB" gives 50.0. It returns 0 if the file is
// unreadable or the field is missing.
double statusMB(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The stats hold one record per channel per interval, with min and max of -k and k, satellites
// from 4 to 12 and temperature from -5 to 34; current picks which of the two layouts is written.
orvtest::SyntheticStats statsFile(bool current, int intervals, int channels) {
    orvtest::SyntheticStats s;
    s.currentLayout = current;
    s.intervals.resize(static_cast<std::size_t>(intervals));
    for (int k = 0; k < intervals; ++k) {
        auto& iv = s.intervals[static_cast<std::size_t>(k)];
        iv.status.satellites = static_cast<uint8_t>(4 + k % 9);
        iv.status.temperature = static_cast<int8_t>(k % 40 - 5);
        for (int c = 0; c < channels; ++c) {
            orvtest::StatsChannelRecord r;
            r.index = static_cast<uint8_t>(c);
            r.min = -float(k);
            r.max = float(k);
            iv.channels.push_back(r);
        }
    }
    return s;
}

void statsReader(const orvtest::TempDir& dir, bool current) {
    // Each layout gets its own file name, so the two runs never overwrite each other.
    const std::string path = dir.file(current ? "stats_current" : "stats_old");
    statsFile(current, 50000, 8).write(path);
    const double size = QFile(QString::fromStdString(path)).size() / (1024.0 * 1024.0);
    // The growth is the peak after the read minus the resident size before it, so a higher peak
    // reached earlier, such as while writing the file, is included; the earlier peak is printed
    // beside it.
    const double rssBefore = statusMB("VmRSS:");
    const double peakBefore = statusMB("VmHWM:");
    QElapsedTimer clock;
    clock.start();
    // Only the constructor falls inside the timed span; records() is read afterwards, outside it.
    StatsFileReader reader(QString::fromStdString(path));
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double peakGrowth = statusMB("VmHWM:") - std::max(rssBefore, 0.0);
    std::printf("(c) stats %-7s %6.1f MB  %8.1f MB/s  %zu intervals  peak growth %.1f MB (%.2f x file; peak before %.1f)\n",
                current ? "current" : "old", size, size / seconds, reader.records().size(), peakGrowth,
                peakGrowth / size, peakBefore);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("v2.56.1.3");
    orvtest::TempDir dir("orv_bench_recmeta");

    // The stats reads run before the city list and the 500 folders add to the process's memory.
    statsReader(dir, true);
    statsReader(dir, false);

    {
        // This writes 50 000 tab-separated city lines with seeded random coordinates, latitude
        // within ±85 and longitude within ±180, so the list is the same on every run.
        QFile out(QString::fromStdString(dir.file("cities.txt")));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QTextStream s(&out);
        QRandomGenerator random(5);
        for (int i = 1; i <= kCities; ++i)
            s << i << "\tCity " << i << "\tCity " << i << "\t\t" << QString::number(random.bounded(170.0) - 85, 'f', 5)
              << "\t" << QString::number(random.bounded(360.0) - 180, 'f', 5)
              << "\tP\tPPL\tCA\t\t\t\t\t\t12345\t210\t\tAmerica/Toronto\t2024-01-02\n";
    }
    QFile cities(QString::fromStdString(dir.file("cities.txt")));
    GeonamesCity::instance()->loadGeonamesCityFile(cities);

    // One day at 60-s intervals gives 1440 intervals of 5 channels, and every folder gets a copy.
    const orvtest::SyntheticStats day = statsFile(true, 1440, 5);
    // A deque never moves existing elements on emplace_back, so the reference from back() stays
    // valid, and recs is walked again later for the coordinates.
    std::deque<orvtest::SyntheticRecording> recs;
    QStringList folders;
    // Seed 9 gives the same folder coordinates on each run, with latitudes within ±70 and
    // longitudes within ±180.
    QRandomGenerator random(9);
    for (int i = 0; i < kFolders; ++i) {
        recs.emplace_back(dir.subdir("project"));
        auto& rec = recs.back();
        rec.start = 1600000000u + 86400u * static_cast<uint32_t>(i);
        rec.recmetaVersion = 11;
        rec.latitude = random.bounded(140.0) - 70;
        rec.longitude = random.bounded(360.0) - 180;
        rec.addStandardMTChannels();
        rec.stats = day;
        rec.writeRecmetaFile();
        rec.writeStatsFile();
        folders.append(QString::fromStdString(rec.folderPath()));
    }

    QElapsedTimer clock;
    clock.start();
    int valid = 0;
    // For phase (a), each folder is constructed read-only and the valid ones are counted; this
    // loop alone sets the folders-per-second figure.
    for (const QString& folder : folders)
        valid += RecDataItemIO(folder, true).isValid() ? 1 : 0;
    const double convertSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    // The nearest-city look-ups are repeated alone over the same coordinates, and their time is
    // then printed as a percentage of the read-only construction time.
    for (const auto& rec : recs) {
        WGS84_Location where;
        where.x = rec.longitude;
        where.y = rec.latitude;
        GeonamesCity::instance()->getNearestCity(where);
    }
    const double citySeconds = clock.nsecsElapsed() / 1e9;
    std::printf("(a) receiver folders, read-only: %6.0f folders/s (%d valid of %d); nearest-city share %.0f %%\n",
                kFolders / convertSeconds, valid, kFolders, 100.0 * citySeconds / convertSeconds);

    for (const QString& folder : folders)
        RecDataItemIO(folder, false); // writes the own copies
    // The own copies were written by the untimed loop above; phase (b) counts the folders whose
    // source reports OwnCopy.
    clock.restart();
    valid = 0;
    for (const QString& folder : folders)
        valid += RecDataItemIO(folder, true).source() == RecDataIO::OwnCopy ? 1 : 0;
    const double ownSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("(b) own copies, read-only:        %6.0f folders/s (%d own copies of %d)\n", kFolders / ownSeconds,
                valid, kFolders);
    return 0;
}
