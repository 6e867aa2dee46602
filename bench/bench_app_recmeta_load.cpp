// Opening a project's recording library: recording folders with their own metadata copies
// (decimated MT, five channels, stop time validated), each constructed and loaded into fresh
// recording and channel rows, with 50 000 cities loaded for the closest-city look-up.
//   Prints recordings per second (floor 100/s on one core), peak resident memory before and
//   after, and the share of the time spent in the nearest-city look-up.
//   Also times one stop-time fix over a channel folder of 2000 decimated files (under 50 ms).
#include "maps/GeonamesCity.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/MtRecordingDataItem.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticTsHeader.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int kCities = 50000;

// This reads the number after the field name in /proc/self/status, in kB, and returns it as MB, or
// 0 if the file is unreadable or the field is missing.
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

// The city list is written with seed 5, so its coordinates repeat on every run. If the file cannot
// be opened, nothing is written; main prints the loaded count afterwards.
void writeCities(const std::string& path) {
    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly))
        return;
    QTextStream s(&out);
    QRandomGenerator random(5);
    for (int i = 1; i <= kCities; ++i)
        s << i << "\tCity " << i << "\tCity " << i << "\t\t" << QString::number(random.bounded(170.0) - 85, 'f', 5)
          << "\t" << QString::number(random.bounded(360.0) - 180, 'f', 5)
          << "\tP\tPPL\tCA\t\t\t\t\t\t12345\t210\t\tAmerica/Toronto\t2024-01-02\n";
}

// This writes count recording folders, one day apart, each with a metadata file marked stop-time
// validated and five standard channels but no data files, and returns their paths in the order
// written.
std::vector<QString> makeFolders(orvtest::TempDir& dir, int count) {
    std::deque<orvtest::SyntheticRecording> recs;
    std::vector<QString> folders;
    QRandomGenerator random(9);
    for (int i = 0; i < count; ++i) {
        recs.emplace_back(dir.subdir("project"));
        auto& rec = recs.back();
        rec.start = 1600000000u + 86400u * static_cast<uint32_t>(i);
        rec.recmetaFileName = "orvanta_recmeta.json";
        rec.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        rec.recmetaExtra["stopTimeValidated"] = true;
        rec.decimationScheme = 0x40000000u | 1u | (6u << 10) | (1u << 22); // 24 kHz and 150 samples/s
        rec.writeRaw = false;
        rec.writeDecimated = false;
        rec.latitude = random.bounded(140.0) - 70;
        rec.longitude = random.bounded(360.0) - 180;
        rec.addStandardMTChannels();
        rec.write();
        folders.push_back(QString::fromStdString(rec.folderPath()));
    }
    return folders;
}

// For each folder, it constructs the reader read-only, loads a fresh row and counts its child rows
// as channels; the unique_ptr frees the row at the end of each iteration.
void loadLibrary(const std::vector<QString>& folders) {
    const double peakBefore = statusMB("VmHWM:");
    QElapsedTimer clock;
    clock.start();
    int channels = 0;
    qint64 cityNs = 0;
    for (const QString& folder : folders) {
        RecDataItemIO io(folder, true);
        auto row = std::make_unique<MtRecordingDataItem>();
        io.loadRecordingData(row.get());
        channels += row->childCount();
        // The same look-up the loader makes, timed alone for its share.
        QElapsedTimer city;
        city.start();
        // The location is read back from the row's Location column, so the timed look-up uses the
        // coordinates the row holds.
        const QGeoCoordinate where = row->data(RecordingDataCol::Location, Qt::UserRole).value<QGeoCoordinate>();
        WGS84_Location location;
        location.x = where.longitude();
        location.y = where.latitude();
        GeonamesCity::instance()->getNearestCity(location);
        cityNs += city.nsecsElapsed();
    }
    // The look-up time is subtracted from the total, so recordings per second excludes the extra
    // look-ups, and the share divides the look-up time by that reduced time.
    const double seconds = (clock.nsecsElapsed() - cityNs) / 1e9;
    std::printf("library of %zu recordings: %7.0f recordings/s (%d channel rows); nearest-city share %.0f %%; "
                "peak resident %.1f MB -> %.1f MB\n",
                folders.size(), folders.size() / seconds, channels, 100.0 * cityNs / 1e9 / seconds, peakBefore,
                statusMB("VmHWM:"));
}

// This builds one recording whose single channel folder gets 2000 decimated files written by hand.
// It then loads the instrument, duration, path and channel mapping data before timing fixStoptime
// alone.
void stopTimeFix(orvtest::TempDir& dir) {
    orvtest::SyntheticRecording rec(dir.subdir("fix"));
    rec.recmetaFileName = "orvanta_recmeta.json";
    rec.recmetaExtra["orvanta_version"] = "v2.56.1.3";
    rec.decimationScheme = 1u; // older layout: ".td160" only
    rec.writeRaw = false;
    rec.writeDecimated = false;
    rec.addChannel(0, "E1"); // one channel folder: the fix reads the first folder with data
    rec.write();
    orvtest::SyntheticTsHeader h;
    h.fileType = 2;
    h.secondsPerFile = 600;
    h.rateMantissa = 150;
    h.bytesPerSample = 4;
    const auto bytes = h.encode();
    const QByteArray header(reinterpret_cast<const char*>(bytes.data()), 128);
    const QString channel = QString::fromStdString(rec.channelFolder(rec.channel("E1")));
    // Each file is the first 128 bytes of the encoded header followed by 600 x 150 x 4 / 10 = 36
    // 000 zero bytes. A file that cannot be opened ends the fix without timing it.
    for (int k = 0; k < 2000; ++k) {
        // File numbers are zero-padded to four digits, from 0000 to 1999, so the names sort in the
        // order they were written.
        QFile f(channel + QString("/10128_5F5E1000_0_%1.td160").arg(k, 4, 10, QChar('0')));
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(header);
        f.write(QByteArray(600 * 150 * 4 / 10, '\0'));
    }
    const QString folder = QString::fromStdString(rec.folderPath());
    RecDataItemIO io(folder, true);
    MtRecordingDataItem row;
    io.loadInstrumentData(&row);
    io.loadDurationData(&row);
    row.setData(RecordingDataCol::FilePath, folder);
    io.loadChannelMappingData(&row);
    QElapsedTimer clock;
    clock.start();
    io.fixStoptime(&row);
    // The stop time is read back from the row and printed as seconds after the synthetic start.
    std::printf("stop-time fix over 2000 files: %.1f ms (stop %u s after the start)\n", clock.nsecsElapsed() / 1e6,
                row.data(RecordingDataCol::StopTimeSecondsSinceEpoch, Qt::UserRole).toUInt() - rec.start);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion("v2.56.1.3");
    // An optional argument sets the folder count, with 1000 as the default; it is not clamped, so
    // a non-number gives 0 folders.
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    orvtest::TempDir dir("orv_bench_recmeta_load");
    // The city list is written and loaded before any folder, so every look-up in the library runs
    // against all 50 000 cities.
    writeCities(dir.file("cities.txt"));
    QFile cities(QString::fromStdString(dir.file("cities.txt")));
    GeonamesCity::instance()->loadGeonamesCityFile(cities);
    std::printf("%zu cities loaded\n", GeonamesCity::instance()->cities().size());
    loadLibrary(makeFolders(dir, count));
    // The stop-time fix runs after the library load, in its own subfolder of the same temporary
    // directory.
    stopTimeFix(dir);
    return 0;
}
