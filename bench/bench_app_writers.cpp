// Site report of 20 sites with 2 workbenches each and 5 calibration files (47 pages), saved as
// PDF and as ODF: wall time, peak resident memory and file size of each save.

#include "maps/Map.h"
#include "maps/VtStaticMapLayer.h"
#include "sites/MTProcessSite.h"
#include "support/SyntheticReportData.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"
#include "writers/SiteReportGenerator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>

#include <chrono>
#include <cstdio>

namespace {

// Returns the /proc/self/status field named by key, converted from kB to MB, or 0.0 when the file
// cannot be read or the field is absent. The key includes its colon, so mid(qstrlen(key)) leaves
// only the value.
double statusMB(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}


} // namespace

int main(int argc, char** argv) {
    // The platform must be set before QApplication is constructed, because the platform plugin is
    // chosen there. Offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With no proxy, tile requests go directly to the local address set below.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Every map the generator prepares is pointed at a local address with a 500 ms transfer
    // timeout. The map page therefore never waits on a real tile service, and build times stay
    // comparable between runs.
    SiteReportGenerator::setMapPreparation([](Map& map) {
        map.getMapLayer()->setServiceEndpoint(false, QStringLiteral("127.0.0.1:9/tiles"));
        map.getMapLayer()->setProbeAddress(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        map.getMapLayer()->setTransferTimeout(500);
    });
    orvtest::TempDir dir("orvbench");
    const QString project = QString::fromStdString(dir.path()) + "/Bench Survey";

    SiteReportGenerator::SiteMap sites;
    for (int s = 0; s < 20; ++s) {
        const QString folder = project + "/_process_sites/site" + QString::number(s);
        QDir().mkpath(folder);
        // Four sensor files shared by five sites each, one receiver file: five distinct files.
        const QString sensor = QStringLiteral("sensor%1.cal").arg(s % 4);
        // The sensor file name repeats with s % 4, so sites 0, 4, 8, 12 and 16 share sensor0.cal.
        orvtest::writeFileBytes((folder + "/" + sensor).toStdString(),
                                orvtest::reportCalBytes(5, "S" + std::to_string(s % 4), {"H1"}, 1.3));
        orvtest::writeFileBytes((folder + "/receiver.cal").toStdString(),
                                orvtest::reportCalBytes(6, "1234", {"E1", "E2", "H1", "H2"}, 1.3));
        ProcmetaData d;
        d.loadFailed = false;
        d.uuid = QStringLiteral("site%1").arg(s);
        d.processedSiteName = QStringLiteral("Site %1").arg(s);
        // Sites lie on a grid five wide with 0.01 degree spacing. Site 7, for example, is at
        // 46.01, 8.02.
        d.location = QGeoCoordinate(46.0 + 0.01 * (s / 5), 8.0 + 0.01 * (s % 5));
        // Each site's processing window starts one day after the previous site's and lasts 36000
        // s.
        d.processStart = QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC).addDays(s);
        d.processStop = d.processStart.addSecs(36000);
        for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Hz}) {
            ChannelProcessInfo info;
            info.receiverCalFile = QStringLiteral("receiver.cal");
            // Only components at or after Hx in the enum order get a sensor calibration file. The
            // others reference the receiver file alone.
            if (c >= Hx)
                info.sensorCalFile = sensor;
            d.channels.insert(c, info);
        }
        ProcmetaHandler h;
        h.loadFromMemory(d);
        auto site = QSharedPointer<MTProcessSite>::create(folder, h);
        // The casts assign only the SiteGraphData part of outputs 0 and 1. They fill the two
        // workbenches listed for the site with synthetic curves.
        static_cast<SiteGraphData&>(site->getOutputContainer()[0]) = orvtest::reportCurves(40, 100.0 + s, 1e4);
        static_cast<SiteGraphData&>(site->getOutputContainer()[1]) = orvtest::reportCurves(30, 50.0 + s, 1e4);
        sites.insert(site, {0, 1});
    }

    // This is the baseline peak, taken before any report exists.
    std::printf("peak resident memory before %.0f MB\n", statusMB("VmHWM:"));
    // A fresh generator is built for each format, so the build time is measured for the PDF and
    // for the ODF alike.
    for (bool pdf : {true, false}) {
        const auto t0 = std::chrono::steady_clock::now();
        SiteReportGenerator report(sites, project);
        report.addCoverPage();
        report.addCalibrations();
        report.addMapPage();
        report.addAllSitePages();
        const double build = seconds(t0);
        const QString path = QString::fromStdString(dir.path()) + (pdf ? "/report.pdf" : "/report.odt");
        const auto t1 = std::chrono::steady_clock::now();
        const bool saved = report.save(path, pdf);
        const double save = seconds(t1);
        std::printf("%s: %d pages, built in %.1f s, saved in %.1f s (floor 30 s together), %s, %.1f MB, "
                    "peak resident memory %.0f MB (ceiling 1024 MB)\n",
                    pdf ? "PDF" : "ODF", report.document().pageCount(), build, save, saved ? "written" : "NOT WRITTEN",
                    double(QFileInfo(path).size()) / (1 << 20), statusMB("VmHWM:"));
        // The result line is printed before the exit, so a failed save still shows its timings.
        if (!saved)
            return 1;
        // ORV_SAVE_REPORT=<folder> keeps the reports for a look at their pages.
        const QString keep = qEnvironmentVariable("ORV_SAVE_REPORT");
        if (!keep.isEmpty()) {
            // The old copy is removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(keep + "/bench-" + QFileInfo(path).fileName());
            QFile::copy(path, keep + "/bench-" + QFileInfo(path).fileName());
        }
    }
    return 0;
}
