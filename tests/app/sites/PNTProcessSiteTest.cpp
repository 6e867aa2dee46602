// Processed PNT sites: writing, reopening and the CSV header rows.
#include "sites/PNTProcessSite.h"

#include "common/ProcParams.h"
#include "sites/CrossPowerFileHandler.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
// Used both as the site folder name and as the UUID in the process parameters, so the folder and
// the metadata agree.
const QString uuid = "{7a1e0c2e-1111-4222-8333-944455556666}";

// Sets up a project root with an empty ".project" marker file and the site folder
// "_process_sites/<uuid>" under it.
struct Project {
    Project() {
        QDir().mkpath(sitePath());
        // Opening the file for writing creates it empty; the marker only has to exist.
        QFile(QString::fromStdString(dir.path()) + "/.project").open(QIODevice::WriteOnly);
    }
    QString sitePath() const { return QString::fromStdString(dir.path()) + "/_process_sites/" + uuid; }
    QString file(const QString& name) const { return sitePath() + "/" + name; }
    orvtest::TempDir dir;
};

ProcParams params() {
    ProcParams p;
    p.uuid = uuid;
    p.siteName = "Noise";
    return p;
}
} // namespace

TEST(PNTProcessSiteTest, FailedResultFileRemovesTheSite) {
    Project p;
    PNTProcessSite site(p.sitePath(), params());
    EXPECT_EQ(site.getSiteType(), PSITE_PNT);
    // The result file lives directly in the site folder, joined with the native separator.
    EXPECT_EQ(site.getResultFilePath(), p.sitePath() + QDir::separator() + "pnt_result.bin");
    // No results in the output: the result file cannot be written.
    CrossPowerFileHandler::CrossPowerMap segments{{1.0, orvtest::halfSpaceSegments(1.0, 100, 3, 1, 1.6e9, 60)}};
    // finishAndSave fails because there are no results to write. The site folder is then removed
    // and warning bit 0x01 is set.
    EXPECT_FALSE(site.finishAndSave(params(), segments));
    EXPECT_FALSE(QFileInfo::exists(p.sitePath()));
    EXPECT_TRUE(site.getWarningFlags() & 0x01);
}

TEST(PNTProcessSiteTest, ExistingSitesWithoutUsableFiles) {
    Project p;
    {
        // An existing but empty site folder opened with an empty handler: nothing loads, and the
        // site flags it instead of failing.
        PNTProcessSite site(p.sitePath(), ProcmetaHandler());
        EXPECT_TRUE(site.getWarningFlags() & 0x01);
        EXPECT_EQ(site.output.getNumberOfFrequencies(), 0);
        EXPECT_FALSE(site.areOutputsLoaded());
    }
    // "xp.bin" is there but the result file cannot be opened: flagged, nothing thrown.
    CrossPowerFileHandler xp(p.file("xp.bin"));
    ASSERT_TRUE(xp.writeFile({{1.0, orvtest::halfSpaceSegments(1.0, 100, 3, 1, 1.6e9, 60)}}, QByteArray(16, 0)));
    // A directory at the result-file path makes that file impossible to open while "xp.bin" itself
    // is readable.
    QDir().mkpath(p.file("pnt_result.bin"));
    std::unique_ptr<PNTProcessSite> site;
    // The constructor must not throw. The failure shows only through warning bit 0x01 and an empty
    // output.
    EXPECT_NO_THROW(site = std::make_unique<PNTProcessSite>(p.sitePath(), ProcmetaHandler()));
    EXPECT_TRUE(site->getWarningFlags() & 0x01);
    EXPECT_EQ(site->output.getNumberOfFrequencies(), 0);
}

TEST(PNTProcessSiteTest, CsvHeaderRowsOfAChannelPair) {
    ProcmetaHandler h;
    ProcmetaData& d = h.getData();
    d.processStart = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    d.processStop = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 5), Qt::UTC);
    d.calibrationUsed = true;
    ChannelProcessInfo ex;
    ex.recordingId = "R1";
    ex.channelInfo.tag = "E1";
    ex.channelInfo.instrumentId = "I7";
    ex.channelInfo.sensorSerial = "S0";
    ex.channelInfo.channelType = CHANNEL_TYPE_ELECTRIC;
    ex.channelInfo.dipoleLengthPositive = 25;
    ex.channelInfo.dipoleLengthNegative = 25.5;
    ChannelProcessInfo hx;
    hx.recordingId = "R2";
    hx.channelInfo.tag = "H1";
    hx.channelInfo.instrumentId = "I8";
    hx.channelInfo.sensorSerial = "5012";
    hx.channelInfo.channelType = CHANNEL_TYPE_MAGNETIC;
    hx.sensorCalFile = "/cal/H5012.scal";
    d.channels.insert(Ex, ex);
    d.channels.insert(Hx, hx);
    Project p;
    PNTProcessSite site(p.sitePath(), h);
    // A column row comes first, then one row per channel of the pair. The dipole is 25 + 25.5 =
    // 50.5 m. N/A fills fields that do not apply: the serial and calibration of an electric
    // channel, and the dipole of a magnetic one. Real calibration shows the file name without its
    // directory.
    EXPECT_EQ(site.getHeaderMetadata(Ex, Hx),
              "Channel;Recording ID;Instrument ID;Serial;Calibration Type;Electric Dipole[m];Start Date (GPS);End Date (GPS)\n"
              "E1;R1;I7;N/A;N/A;50.5;2024-05-01 10:00:00;2024-05-01 12:30:05\n"
              "H1;R2;I8;5012;Real (H5012.scal);N/A;2024-05-01 10:00:00;2024-05-01 12:30:05");
    site.procmetaHandler().getData().channels[Hx].sensorCalFile.clear();
    // Field 4 is the calibration type. With calibration used but no sensor file it reads
    // "Nominal", and with calibration off it reads "None".
    EXPECT_EQ(site.getChannelHeaderMetadata(Hx).section(';', 4, 4), "Nominal");
    site.procmetaHandler().getData().calibrationUsed = false;
    EXPECT_EQ(site.getChannelHeaderMetadata(Hx).section(';', 4, 4), "None");
}
