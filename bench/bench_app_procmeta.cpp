// Opening processed sites' metadata: 300 site documents, each embedding 3 recordings of 6
// channels, read with the current reader and again in the version-1 layout; every reader
// builds its recording rows from the embedded documents.
//   Prints milliseconds per site (floor on one core: 10 ms) and the resident memory before the
//   reads, with the rows held, and after they are freed (within 10 % of the level before).
#include "procmeta/MetadataReader.h"
#include "procmeta/ProcmetaData.h"
#include "procmeta/ProcmetaVer1Reader.h"
#include "recordings/RecordingDataItem.h"
#include "support/SyntheticRecording.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSites = 300;

// This reads the VmRSS line of /proc/self/status, which is given in kB, and returns megabytes. For
// example, "VmRSS:   20480 kB" gives 20.0. It returns 0 if the file cannot be opened or the line
// is missing.
double residentMB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// One recording's metadata is built by dumping the synthetic document to text and parsing it back
// as a Qt JSON object. Instrument ids run from 5001 to 5003 by station, and the start moves one
// day per site.
QJsonObject recording(int site, int station) {
    orvtest::SyntheticRecording rec("");
    rec.instrumentId = std::to_string(5000 + station);
    rec.start = 1600000000u + 86400u * uint32_t(site);
    rec.stationName = "S" + std::to_string(site);
    const char* tags[] = {"E1", "E2", "H1", "H2", "H3", "H4"};
    for (int i = 0; i < 6; ++i) {
        auto& ch = rec.addChannel(i, tags[i]);
        ch.sensorType = 3;
    }
    const std::string text = rec.recmetaJson().dump();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// This forms the key under which each recording is embedded and referenced: the instrument id, an
// underscore, then the UTC start as yyyy-MM-dd-HHmmss. The start passes through QVariant to get a
// 64-bit integer from the JSON number.
QString idOf(const QJsonObject& rec) {
    return rec.value("instid").toString() + "_" +
           QDateTime::fromSecsSinceEpoch(rec.value("start").toVariant().toLongLong(), Qt::UTC)
               .toString("yyyy-MM-dd-HHmmss");
}

struct SiteDocs {
    QJsonObject current;
    QJsonObject version1;
};

SiteDocs siteDocuments(int site) {
    // Each site has three recordings: index 0 carries the electric pair, index 1 three magnetic
    // channels and index 2 the remote pair, matching the primary, magnetic and reference keys of
    // the version-1 layout.
    const QJsonObject recs[3] = {recording(site, 1), recording(site, 2), recording(site, 3)};
    const struct {
        int label, rec;
        const char* tag;
    } used[] = {{0, 0, "E1"}, {1, 0, "E2"}, {2, 1, "H1"}, {3, 1, "H2"}, {4, 1, "H3"}, {5, 2, "H1"}, {6, 2, "H2"}};
    QJsonArray channels;
    for (const auto& u : used)
        channels.append(QJsonObject{{"rec_id", idOf(recs[u.rec])}, {"tag", u.tag}, {"scal", "s.scal"},
                                    {"rxcal", "r.rxcal"}, {"azimuth", 0.0}, {"label_id", u.label}});
    SiteDocs docs;
    docs.current = QJsonObject{{"version", 3},          {"uuid", QString("{site-%1}").arg(site)},
                               {"processed_site_name", QString("Site %1").arg(site)},
                               {"hasRemote", true},     {"reference_type", "magnetic"},
                               {"HzType", 2},           {"time_zone", "UTC"},
                               {"start", 1600000000 + 86400 * site}, {"stop", 1600003600 + 86400 * site},
                               {"channels", channels}};
    // Each recording is also inserted at the top level under its id, the same string that the
    // channels carry in rec_id.
    for (const QJsonObject& r : recs)
        docs.current.insert(idOf(r), r);
    // The version-1 document embeds the same three recordings under fixed role keys, and it maps
    // component names to tags instead of listing channels.
    docs.version1 = QJsonObject{
        {"version", 1}, {"uuid", QString("{site-%1}").arg(site)}, {"hasRemote", true},
        {"reference_type", "magnetic"}, {"HzType", 2}, {"time_zone", "UTC"},
        {"primary", recs[0]}, {"magnetic", recs[1]}, {"reference", recs[2]},
        {"layout", QJsonObject{{"Ex", "E1"}, {"Ey", "E2"}, {"Hx", "H1"}, {"Hy", "H2"}, {"Hz", "H3"}, {"Rx", "H1"},
                               {"Ry", "H2"}}}};
    return docs;
}

template <typename Reader>
void readAll(const char* name, const std::vector<QJsonObject>& documents) {
    // Freed heap is returned to the system before the baseline is read, so memory left over from
    // building documents or from the previous reader does not inflate it.
    malloc_trim(0);
    const double before = residentMB();
    // There is one default-constructed target per document. Each Reader is constructed as a
    // temporary that fills sites[i] from documents[i], and only its effect on the target is kept.
    std::vector<ProcmetaData> sites(documents.size());
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < documents.size(); ++i)
        Reader(sites[i], documents[i]);
    const double ms = clock.nsecsElapsed() / 1e6;
    const double held = residentMB();
    int rows = 0;
    // Recording rows are owned through raw pointers, so they are counted, deleted and cleared one
    // site at a time before the vector itself goes.
    for (ProcmetaData& site : sites) {
        rows += site.recordingItems.size();
        qDeleteAll(site.recordingItems);
        site.recordingItems.clear();
    }
    sites.clear();
    // Releasing the vector's storage and trimming again lets the after reading be compared with
    // the before reading; the 10 % limit is only printed beside the result.
    sites.shrink_to_fit();
    malloc_trim(0);
    const double after = residentMB();
    std::printf("%-10s %zu sites, %d recording rows: %.2f ms per site (floor 10); resident %.1f MB before, "
                "%.1f MB held, %.1f MB after freeing (%+.1f %%, limit +10 %%)\n",
                name, documents.size(), rows, ms / double(documents.size()), before, held, after,
                100.0 * (after - before) / before);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // All Qt messages are discarded, so reader warnings add no console output during the timed
    // loops.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // An optional first argument sets the site count and is never below 1, so current.front()
    // below always exists. For example, "0" or "abc" gives 1, and no argument gives 300.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : kSites;
    std::vector<QJsonObject> current, version1;
    for (int i = 0; i < count; ++i) {
        SiteDocs docs = siteDocuments(i);
        current.push_back(docs.current);
        version1.push_back(docs.version1);
    }
    // One warm-up read so the first site does not pay for lazy set-up (time zones, tables).
    {
        ProcmetaData warm;
        MetadataReader(warm, current.front());
        // The warm-up's rows are deleted at once, so they do not count toward the first reader's
        // baseline.
        qDeleteAll(warm.recordingItems);
    }
    readAll<MetadataReader>("version 3", current);
    readAll<ProcmetaVer1Reader>("version 1", version1);
    return 0;
}
