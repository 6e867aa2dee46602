/*
 * Checks that the recording CSV report builds its header from the kinds of recording given, writes
 * one cleaned row per recording, and, when saved, stamps each recording's last_exported time and
 * shows one tray message. A fixture writes synthetic recordings to a temporary folder, loads each
 * through RecordingLoader and owns the loaded items. The file dialog and the tray are replaced by
 * hooks that SetUp installs and TearDown removes. Tests call generateCSV for the text alone and
 * createCSV for the path through dialog, file and marking.
 */
#include "exports/RecCSVExporter.h"

#include "common/VtFileDialog.h"
#include "plots/TrayMessageHook.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"

#include "support/SyntheticKinds.h"
#include "support/TempDir.h"

#include "vtlib/base/VtException.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// Kinds of synthetic recording whose channel layout shapes the report's columns.
enum Kind { MT, CSAMT, JEX, TDEM };

class RecCSVExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Captures each tray balloon as "title|text" so a test can count and compare them.
        TrayMessageHook::setHandler([this](const QString& title, const QString& text) { tray << title + "|" + text; });
    }
    void TearDown() override {
        // Clears both hooks so later tests do not call into a destroyed fixture.
        TrayMessageHook::setHandler({});
        VtFileDialog::setAnswerer({});
    }

    // recs is a deque, so emplace_back leaves references to earlier recordings valid, which a
    // vector would not.
    RecordingDataItem* add(Kind kind, const std::string& station = "SYN01") {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        // Each recording gets its own folder name. Its start is one hour (3600 s) later per
        // recording: the first is 3600 s after the base, the second 7200 s.
        r.folderNameOverride = "rec_" + std::to_string(recs.size());
        r.start = 1600000000u + 3600u * static_cast<uint32_t>(recs.size());
        r.stationName = station;
        // Only metadata is needed for the report, so no raw or decimated samples are written.
        r.writeRaw = false;
        r.writeDecimated = false;
        if (kind == JEX) {
            orvtest::makeJex(r);
        } else {
            r.addStandardMTChannels();
            if (kind == CSAMT)
                orvtest::makeCsamt(r);
            if (kind == TDEM)
                orvtest::makeTdem(r);
        }
        return load(r);
    }
    RecordingDataItem* load(orvtest::SyntheticRecording& r) {
        r.write();
        // The loaded item is owned here. all() hands out the raw pointers, which stay valid until
        // items is cleared.
        items.emplace_back(RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath())));
        EXPECT_NE(items.back(), nullptr);
        return items.back().get();
    }
    QList<RecordingDataItem*> all() const {
        QList<RecordingDataItem*> out;
        for (const auto& i : items)
            out << i.get();
        return out;
    }
    // Returns -1 when the metadata file cannot be opened. Otherwise it returns the last_exported
    // value, so a recording never marked reads 0 or below.
    static qint64 lastExported(const orvtest::SyntheticRecording& r) {
        QFile f(QString::fromStdString(r.folderPath()) + "/orvanta_recmeta.json");
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return QJsonDocument::fromJson(f.readAll()).object().value("last_exported").toVariant().toLongLong();
    }
    void answer(const QString& path) {
        // Every file dialog request returns this one path.
        VtFileDialog::setAnswerer([path](const VtFileDialog::Request&) { return QStringList{path}; });
    }
    static QString firstLine(const QString& csv) { return csv.section('\n', 0, 0); }

    orvtest::TempDir tmp{"orv_reccsv"};
    std::deque<orvtest::SyntheticRecording> recs;
    std::vector<std::unique_ptr<RecordingDataItem>> items;
    QStringList tray;
};

} // namespace

TEST_F(RecCSVExporterTest, HeaderColumnsFollowTheKindsInTheReport) {
    const struct {
        std::vector<Kind> kinds;
        const char* header;
    } cases[] = {
        {{}, "Recording Type;Station Name;Start Time;Instrument ID;Declination [Deg];Duration;Altitude [m];"
             "Latitude [Deg];Longitude [Deg];Operator"},
        {{MT}, "Recording Type;Station Name;Start Time;Instrument ID;H1 serial;H2 serial;H3 serial;E1 dipole [m];"
               "E2 dipole [m];E Azimuth [Deg];Declination [Deg];Duration;Altitude [m];Latitude [Deg];"
               "Longitude [Deg];Operator"},
        {{TDEM}, "Recording Type;Station Name;Start Time;Instrument ID;H1 serial;H1 Station Name;H1 Azimuth;"
                 "H1 Distance;H2 serial;H2 Station Name;H2 Azimuth;H2 Distance;H3 serial;H3 Station Name;"
                 "H3 Azimuth;H3 Distance;Declination [Deg];Duration;Altitude [m];Latitude [Deg];Longitude [Deg];"
                 "Operator"},
        {{CSAMT}, "Recording Type;Station Name;Start Time;Instrument ID;H1 serial;H2 serial;H3 serial;"
                  "H1-H3 Azimuth [Deg];E1 dipole [m];E2 dipole [m];E Azimuth [Deg];Declination [Deg];Duration;"
                  "Altitude [m];Latitude [Deg];Longitude [Deg];Operator"},
        {{MT, CSAMT}, "Recording Type;Station Name;Start Time;Instrument ID;H1 serial;H2 serial;H3 serial;"
                      "E1 dipole [m];E2 dipole [m];E Azimuth [Deg];Declination [Deg];Duration;Altitude [m];"
                      "Latitude [Deg];Longitude [Deg];Operator"},
        {{JEX}, "Recording Type;Station Name;Start Time;Instrument ID;C1 serial;Declination [Deg];Duration;"
                "Altitude [m];Latitude [Deg];Longitude [Deg];Operator"},
    };
    for (const auto& c : cases) {
        // Clears the loaded items for each case. The written recordings stay on disk and are not
        // reloaded.
        items.clear();
        for (Kind k : c.kinds)
            add(k);
        RecCSVExporter exporter(all());
        const QString csv = exporter.generateCSV();
        EXPECT_EQ(firstLine(csv), c.header);
        // One header line and one row per recording, each ending in a newline.
        EXPECT_EQ(csv.count('\n'), 1 + int(c.kinds.size())) << c.header;
        // Every row has as many fields as the header.
        for (const QString& line : csv.split('\n', Qt::SkipEmptyParts))
            EXPECT_EQ(line.count(';'), QString(c.header).count(';')) << line.toStdString();
    }
}

TEST_F(RecCSVExporterTest, RowsCleanTheirValuesAndMarkAbsentChannels) {
    recs.emplace_back(tmp.path());
    orvtest::SyntheticRecording& r = recs.back();
    r.folderNameOverride = "rec_named";
    // The comma and semicolon are each turned into a space, so "North, Ridge; 2" becomes "North
    // Ridge  2".
    r.stationName = "North, Ridge; 2";
    r.writeRaw = false;
    r.writeDecimated = false;
    r.addStandardMTChannels();
    // H3 switched off shows as N/A in field 6, the H3 serial column.
    r.channel("H3").on = false;
    load(r);
    RecCSVExporter exporter(all());
    const QStringList fields = exporter.generateCSV().section('\n', 1, 1).split(';');
    ASSERT_EQ(fields.size(), 16);
    EXPECT_EQ(fields[0], "MT");
    EXPECT_EQ(fields[1], "North  Ridge  2");
    EXPECT_EQ(fields[2], "Sun Sep 13 2020 12:26:40 GPS");
    EXPECT_EQ(fields[6], "N/A") << "H3 is switched off";
    EXPECT_NE(fields[7], "N/A");
}

TEST_F(RecCSVExporterTest, WrittenReportMarksTheRecordingsAndFailuresMarkNone) {
    add(MT);
    add(CSAMT);
    const QString target = QString::fromStdString(tmp.path()) + "/report.csv";

    // Cancelled: nothing written, nothing marked.
    answer(QString());
    EXPECT_FALSE(RecCSVExporter(all()).createCSV());
    EXPECT_FALSE(QFile::exists(target));

    // A folder that does not exist: type 24, nothing marked.
    answer(QString::fromStdString(tmp.path()) + "/missing/report.csv");
    try {
        RecCSVExporter(all()).createCSV();
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_FILE_WRITING_FAILED);
        EXPECT_EQ(e.message, "Unable to write to the selected file");
    }
    for (const auto& rec : recs)
        EXPECT_LE(lastExported(rec), 0);
    EXPECT_TRUE(tray.isEmpty());

    answer(target);
    RecCSVExporter exporter(all());
    ASSERT_TRUE(exporter.createCSV());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved file holds exactly the text that generateCSV produces.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), RecCSVExporter(all()).generateCSV());
    for (const auto& rec : recs)
        EXPECT_GT(lastExported(rec), 0);
    ASSERT_EQ(tray.size(), 1);
    EXPECT_EQ(tray[0], "Recording Report Generated|File saved to " + target);
}
