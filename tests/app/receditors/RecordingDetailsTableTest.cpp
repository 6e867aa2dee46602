/*
 * Checks the channel table of the MT details page: which columns show, how saturation, bad record,
 * serial, firmware and model cells are filled and coloured, and how a row button selects its
 * channel before opening a plot. The fixture helpers find a row by its tag, then return either the
 * cell's item or the button placed in it as a cell widget. Each test edits the recording's or the
 * channels' columns before building the page. Cell colours are compared with the shared
 * DetailsCellBrushes values.
 */
#include "DetailsFixture.h"

#include "receditors/DetailsCellBrushes.h"

#include "recordings/RecordingDetailsPlotter.h"

using namespace receditorstest;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

class RecordingDetailsTableTest : public DetailsFixture {
protected:
    using Col = RecordingDetailsInfosMT::ColumnsHeaders;

    const QTableWidget* table(const RecordingDetailsInfosMT& p) const { return form(p).channelTable; }
    // Returns null when the cell holds no button, e.g. a plain "0 %" item or an empty bad-records
    // cell.
    QPushButton* button(const RecordingDetailsInfosMT& p, const QString& tag, int column) const {
        return qobject_cast<QPushButton*>(table(p)->cellWidget(tableRow(table(p), tag), column));
    }
    QTableWidgetItem* item(const RecordingDetailsInfosMT& p, const QString& tag, int column) const {
        return table(p)->item(tableRow(table(p), tag), column);
    }
};

// The levels column appears from firmware v1.27.1 on. The version is compared part by part, so
// v1.26.9 and v1.27.0 hide the column and v2.0.0 shows it.
TEST_F(RecordingDetailsTableTest, SignalRangesOnlyAfterTheFirstFirmwareWithLevels) {
    for (const auto& [version, shown] : std::vector<std::pair<QString, bool>>{
             {"v1.27.0", false}, {"v1.27.1", true}, {"v1.26.9", false}, {"v2.0.0", true}}) {
        SCOPED_TRACE(version.toStdString());
        const QModelIndex rec = mtWithStats("lv" + version.toStdString(), makeStats(2, {0, 1, 2, 3, 4, 5, 6}));
        setRec(rec, RC::InstrumentVersion, version);
        auto p = page(rec);
        EXPECT_EQ(!table(*p)->isColumnHidden(Col::LevelsCol), shown);
        if (shown) {
            QPushButton* levels = button(*p, "H1", Col::LevelsCol);
            ASSERT_NE(levels, nullptr);
            EXPECT_EQ(levels->text(), "View levels");
            EXPECT_TRUE(levels->isEnabled());
            EXPECT_EQ(table(*p)->horizontalHeaderItem(Col::LevelsCol)->toolTip(), "levels of each of the channels");
        }
    }
}

TEST_F(RecordingDetailsTableTest, SaturationCellsAndBadRecords) {
    // 1800 s at 2400 Hz: 120 frames a second, 216 000 in all.
    auto stats = makeStats(30, {0, 1, 2, 3, 4, 5, 6}, [](int step, orvtest::StatsInterval& iv) {
        iv.channels[1].saturation = step == 0 ? 1 : 0;      // E2: 0.000463 %
        iv.channels[2].saturation = step < 27 ? 200 : 0;    // E3: 5400 frames, 2.5 %
        iv.channels[5].missingFrames = step == 4 ? 3 : 0;   // H2
    });
    const QModelIndex rec = mtWithStats("satcells", stats, 1800);
    setAllChans(rec, CC::ChanSamplingRate, 2400);
    auto p = page(rec);

    // A channel with no saturation gets a plain item, not a button.
    QTableWidgetItem* none = item(*p, "E1", Col::SatCol);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "0 %");
    EXPECT_EQ(none->background(), DetailsCellBrushes::consistent());
    ASSERT_NE(button(*p, "E2", Col::SatCol), nullptr);
    // One frame in 216 000 (0.000463 %) is shown as "~0 %" rather than as a rounded zero.
    EXPECT_EQ(button(*p, "E2", Col::SatCol)->text(), "~0 % - View");
    EXPECT_EQ(button(*p, "E3", Col::SatCol)->text(), "2.500 % - View");
    // A 2.5 % share is coloured yellow through a style sheet.
    EXPECT_EQ(button(*p, "E3", Col::SatCol)->styleSheet(), "background-color: #CCCC00;");

    // One channel with missing frames is enough to show the column, and only that channel's cell
    // gets a button.
    EXPECT_FALSE(table(*p)->isColumnHidden(Col::BadRecordsCol));
    QPushButton* bad = button(*p, "H2", Col::BadRecordsCol);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->text(), "Bad Records");
    EXPECT_EQ(bad->toolTip(), "Bad records found in this recording.");
    EXPECT_EQ(button(*p, "H1", Col::BadRecordsCol), nullptr);

    // Without missing frames the column is hidden.
    const QModelIndex clean = mtWithStats("clean", makeStats(30, {0, 1, 2, 3, 4, 5, 6}), 1800);
    EXPECT_TRUE(table(*page(clean))->isColumnHidden(Col::BadRecordsCol));
}

TEST_F(RecordingDetailsTableTest, RowsSerialsAndFirmwareCheck) {
    const QModelIndex rec = mtWithStats("rows", makeStats(2, {0, 1, 2, 3, 4, 5, 6}));
    // 00AF read as hexadecimal is 10×16 + 15 = 175, the serial expected below.
    setAllChans(rec, CC::ChanSerial, "00AF");
    setAllChans(rec, CC::ChanFirmware, "1.2.3");
    setAllChans(rec, CC::ChanModel, "KBX06-B");
    setChan(rec, "E1", CC::ChanFirmware, "1.2.3X");
    // A serial that is not hexadecimal shows N/A with a warning brush.
    setChan(rec, "H2", CC::ChanSerial, "zz");
    // A switched-off channel gets no row, so E3 is absent from the tags.
    setChan(rec, "E3", CC::ChanOn, false);
    auto p = page(rec);

    QStringList tags;
    for (int r = 0; r < table(*p)->rowCount(); ++r)
        tags << table(*p)->item(r, Col::TagCol)->text();
    EXPECT_EQ(tags, (QStringList{"E1", "E2", "E4", "H1", "H2", "H3"}));
    // After the build the last channel added is the selected one.
    EXPECT_EQ(p->getSelectedTag(), "H3");

    EXPECT_EQ(item(*p, "E1", Col::BoardSerialCol)->text(), "175");
    EXPECT_EQ(item(*p, "E1", Col::BoardSerialCol)->background(), DetailsCellBrushes::consistent());
    EXPECT_EQ(item(*p, "H2", Col::BoardSerialCol)->text(), "N/A");
    EXPECT_EQ(item(*p, "H2", Col::BoardSerialCol)->background(), DetailsCellBrushes::warning());
    EXPECT_EQ(item(*p, "H2", Col::BoardSerialCol)->toolTip(), "Unable to detect channel serial number.");

    // E1's firmware "1.2.3X" is shown as "1.2.3" and still counts as matching the other channels.
    EXPECT_EQ(item(*p, "E1", Col::FirmwareCol)->text(), "1.2.3");
    for (const QString& tag : tags) {
        EXPECT_EQ(item(*p, tag, Col::FirmwareCol)->background(), DetailsCellBrushes::consistent()) << tag.toStdString();
        EXPECT_EQ(item(*p, tag, Col::ModelCol)->background(), DetailsCellBrushes::consistent()) << tag.toStdString();
    }

    // One channel on 1.2.4 marks the firmware cell of every row, not only the odd one.
    setChan(rec, "H1", CC::ChanFirmware, "1.2.4");
    auto differs = page(rec);
    for (const QString& tag : tags) {
        EXPECT_EQ(item(*differs, tag, Col::FirmwareCol)->background(), DetailsCellBrushes::warning());
        EXPECT_EQ(item(*differs, tag, Col::FirmwareCol)->toolTip(), "Firmware versions are not common across channels.");
    }
}

TEST_F(RecordingDetailsTableTest, ModelCheckByChannelMapVersion) {
    // Version 1: the models only have to agree with each other.
    const QModelIndex v1 = mtWithStats("map1", makeStats(2, {0, 1, 2, 3, 4, 5, 6}), 1800, 1);
    setAllChans(v1, CC::ChanModel, "KBX06-B");
    setChan(v1, "H3", CC::ChanModel, "KBX07");
    auto p1 = page(v1);
    for (const char* tag : {"E1", "H1", "H3"}) {
        EXPECT_EQ(item(*p1, tag, Col::ModelCol)->background(), DetailsCellBrushes::warning());
        EXPECT_EQ(item(*p1, tag, Col::ModelCol)->toolTip(), "Model versions are not common across channels.");
    }

    // Version 2: each channel against the model its map entry expects.
    auto& r = recording("map2", MT, 2);
    r.channel("E1").expectedModel = "KBX99";
    r.stats = makeStats(2, {0, 1, 2, 3, 4, 5, 6});
    const QModelIndex v2 = load(r);
    setAllChans(v2, CC::ChanModel, QString::fromStdString(r.channel("E2").boardName));
    auto p2 = page(v2);
    EXPECT_EQ(item(*p2, "E1", Col::ModelCol)->background(), DetailsCellBrushes::error());
    EXPECT_EQ(item(*p2, "E1", Col::ModelCol)->toolTip(),
              "Detected channel model does not match the expected model. Contact customer support.");
    for (const char* tag : {"E2", "E3", "E4", "H1", "H2", "H3"}) {
        EXPECT_EQ(item(*p2, tag, Col::ModelCol)->background(), DetailsCellBrushes::consistent()) << tag;
        EXPECT_TRUE(item(*p2, tag, Col::ModelCol)->toolTip().isEmpty());
    }
}

// Without a statistics file, every saturation and levels cell becomes a disabled button with a
// no-data tooltip. v1.30.0 keeps the levels column visible, while the bad records column stays
// hidden.
TEST_F(RecordingDetailsTableTest, NoStatsFileMarksEveryStatisticCellUnavailable) {
    const QModelIndex rec = mtWithStats("tblnostats", std::nullopt);
    setRec(rec, RC::InstrumentVersion, "v1.30.0");
    auto p = pageWithoutStats(rec, nullptr);
    for (const char* tag : {"E1", "H3"}) {
        QPushButton* sat = button(*p, tag, Col::SatCol);
        ASSERT_NE(sat, nullptr);
        EXPECT_EQ(sat->text(), "No Data");
        EXPECT_FALSE(sat->isEnabled());
        EXPECT_EQ(sat->toolTip(), "No data availabe");
        QPushButton* levels = button(*p, tag, Col::LevelsCol);
        ASSERT_NE(levels, nullptr);
        EXPECT_FALSE(levels->isEnabled());
        EXPECT_EQ(levels->toolTip(), "No data available.");
    }
    EXPECT_TRUE(table(*p)->isColumnHidden(Col::BadRecordsCol));
    EXPECT_FALSE(table(*p)->isColumnHidden(Col::LevelsCol));
}

TEST_F(RecordingDetailsTableTest, RowButtonStoresItsTagBeforeThePlotOpens) {
    auto stats = makeStats(3, {0, 1, 2, 3, 4, 5, 6}, [](int step, orvtest::StatsInterval& iv) {
        iv.channels[1].missingFrames = static_cast<uint16_t>(step + 1); // E2
        iv.channels[5].missingFrames = 1;                               // H2
    });
    const QModelIndex rec = mtWithStats("rowplot", stats);
    // The page is hosted by a details dialog, so its plot button can open the plotter.
    DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutFieldQC);
    auto* p = static_cast<RecordingDetailsInfosMT*>(dialog.page());
    // Building the table leaves the last row, H3, selected.
    ASSERT_EQ(p->getSelectedTag(), "H3");

    QString title;
    QVector<double> plotted;
    ModalDriver driver;
    // The driver waits for the modal plotter, records its title and rejects it, so click()
    // returns.
    driver.then([](QWidget* w) { return dynamic_cast<RecordingDetailsPlotter*>(w) != nullptr; },
                [&](QWidget* w) {
                    title = w->windowTitle();
                    static_cast<QDialog*>(w)->reject();
                });
    button(*p, "E2", Col::BadRecordsCol)->click();
    EXPECT_TRUE(driver.done());
    // The title names E2, so the row's tag is stored before the plot opens, and it remains the
    // selected tag afterwards.
    EXPECT_EQ(title, "Missing Frames - E2");
    EXPECT_EQ(p->getSelectedTag(), "E2");
}

} // namespace
