/*
 * Tests for the CSAMT station editor dialog, driven through its widgets as a user would drive
 * them, checked against the library model and the per-project grid store. Each test builds
 * recordings in a CsamtLibrary, opens an Editor on one recording's row, and changes spin boxes,
 * the grid combo box or table cells. It then clicks Save or Cancel, or calls accept(), and reads
 * back channel and recording values, the grid store and the settings file. The grid cases cover a
 * missing store, an unknown grid id, a default grid, a grid made on the dialog and a store that
 * refuses to write.
 */
#include "CsamtLibrary.h"
#include "app/core/RecordingPresenter.h"
#include "support/ModalDriver.h"

#include "common/DipoleLocRef.h"
#include "projectsettings/ChannelsCustomProxy.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/StationCalculator.h"
#include "vtlib/base/VtException.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace CC = ChannelDataCols;
namespace RC = RecordingDataCol;

namespace {

// Two grids: G1 is the default, with azimuth 10 and declination 2.5; G2 is not a default.
const QByteArray twoGrids = R"({"version": 2, "grids": [
  {"id": "{g1}", "name": "G1", "lat": 45.5, "lon": -73.5, "azimuth": 10, "declination": 2.5, "isDefault": true},
  {"id": "{g2}", "name": "G2", "lat": 46.0, "lon": -74.0, "azimuth": 20, "declination": 0, "isDefault": false}]})";

// The dialog and the widgets a user reaches.
struct Editor {
    // The dialog is opened on the recording's StationName cell; the last test shows that another
    // column of the same row opens it too.
    Editor(CsamtLibrary& lib, const std::string& id, LayoutMode mode = LayoutProjectLibrary)
        : dialog(new StationCalculator(&lib.view, lib.rec(id, RC::StationName), mode)) {}

    template <class W>
    W* find(const char* name) const {
        // Looked up by object name; a missing widget fails the test with that name and returns
        // null.
        W* w = dialog->findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    QComboBox* grids() const { return find<QComboBox>("gridsComboBox"); }
    QToolButton* addButton() const { return find<QToolButton>("addGridBtn"); }
    QPushButton* save() const { return find<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Save); }
    QPushButton* cancel() const { return find<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel); }
    bool offsetShown() const {
        // The offset column counts as shown when the table model does not list ChanDipoleCentre
        // among its hidden columns.
        return !dialog->stationTableModel()->getHiddenColumns().contains(CC::ChanDipoleCentre);
    }
    // The headers the user sees, left to right.
    QStringList shownHeaders() const {
        QStringList out;
        auto* view = find<QTableView>("tableView");
        // Columns are counted under the view's root index, so only the columns of the channel rows
        // are read.
        for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c)
            if (!view->isColumnHidden(c))
                out << view->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Pending or stored value of a channel cell, found by tag.
    QVariant chan(const QString& tag, int column) const {
        auto* table = dialog->stationTableModel();
        // Channel rows are the children of the model's first index, so rows are counted under
        // index(0, 0).
        const QModelIndex r = table->index(0, 0);
        for (int row = 0; row < table->rowCount(r); ++row)
            if (dialog->getChanData(row, CC::ChanTag).toString() == tag)
                return dialog->getChanData(row, column);
        return QVariant();
    }

    std::unique_ptr<StationCalculator> dialog;
};

class StationCalculatorTest : public ::testing::Test {
protected:
    // Reads the stored reference through Qt::UserRole, which holds the DipoleLocRef value rather
    // than display text.
    DipoleLocRef locRef(const std::string& id) const {
        return lib.recValue(id, RC::DipoleLocationRef, Qt::UserRole).value<DipoleLocRef>();
    }
    // Reads the grids stored for this project's folder, not what the dialog holds as pending.
    QVector<GridData> storedGrids() const { return GridManager::getInstance(lib.project.path())->grids(); }

    RecordingPresenter presenter;
    CsamtLibrary lib;
};

} // namespace

TEST(StationCalculatorText, GridEntriesShowNameOriginAndTrueAzimuth) {
    GridData grid;
    grid.name = "Grid A";
    grid.lat = 45.5;
    grid.lon = -73.5673;
    grid.azimuth = 10;
    grid.declination = 2.5;
    // True azimuth 12.5 is azimuth 10 plus declination 2.5. The origin is printed to three
    // decimals, with hemisphere letters in place of signs: -73.5673 shows as 73.567°W.
    EXPECT_EQ(StationCalculator::gridEntryText(grid), QString::fromUtf8("Grid A - Origin: 45.500°N 73.567°W - (12.5°)"));
    grid.isDefault = true;
    EXPECT_EQ(StationCalculator::gridEntryText(grid),
              QString::fromUtf8("Grid A - Origin: 45.500°N 73.567°W - (12.5°) - (default)"));
    // A grid not yet stored is shown without its angle and is marked as unsaved.
    EXPECT_EQ(StationCalculator::newGridEntryText(grid), QString::fromUtf8("Grid A - Origin: 45.500°N 73.567°W [unsaved]"));
}

// Only switched-on dipoles take station numbers, counting up from the first station in tag order;
// a switched-off dipole keeps its tag as its name.
TEST_F(StationCalculatorTest, NamesStationsFromLineAndFirstStationOverSwitchedOnDipolesInTagOrder) {
    struct Case {
        const char* what;
        std::vector<CsamtLibrary::Dipole> dipoles;
        int line, station;
        QStringList expected; // names in tag order
    };
    const std::vector<Case> cases = {
        {"three dipoles", {{"E1"}, {"E2"}, {"E3"}}, 3, 10, {"L3S10", "L3S11", "L3S12"}},
        {"a switched-off dipole uses no number", {{"E1"}, {"E2", 50, false}, {"E3"}}, 3, 10, {"L3S10", "E2", "L3S11"}},
        {"E10 sorts before E2", {{"E1"}, {"E2"}, {"E3"}}, 1, 1, {"L1S1", "L1S2", "L1S3"}},
        {"negative numbers", {{"E1"}}, -1, -2, {"L-1S-2"}},
    };
    uint32_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsamtLibrary::Csamt csamt;
        csamt.dipoles = c.dipoles;
        // Each case adds its recording one hour after the last, at 3600, 7200 and so on, so the
        // recordings stay apart.
        const std::string id = lib.addCsamt(start += 3600, csamt);
        // Puts the recording just written into the model, so the editor can be opened on it
        // without reloading the library.
        lib.model.insertRecs({RecordingLoader::populateRecItem(QString::fromStdString(lib.recs.back().folderPath()))});
        // Receivers name their dipoles with two characters; a longer tag can only be given in the library.
        if (QString(c.what).startsWith("E10"))
            lib.view.setData(lib.chan(id, "E3", CC::ChanTag), "E10");
        // The dialog is opened after the tag change, so it reads E10 in place of E3.
        Editor e(lib, id);
        e.find<QSpinBox>("lineSpinBox")->setValue(c.line);
        e.find<QSpinBox>("stationSpinBox")->setValue(c.station);
        e.find<QPushButton>("autoNameStationsBtn")->click();
        QStringList names, tags;
        auto* table = e.dialog->stationTableModel();
        for (int row = 0; row < table->rowCount(table->index(0, 0)); ++row) {
            tags << e.dialog->getChanData(row, CC::ChanTag).toString();
            names << e.dialog->getChanData(row, CC::ChanDipoleName).toString();
        }
        // Tags are printed on failure so a wrong sort order can be seen.
        EXPECT_EQ(names, c.expected) << tags.join(",").toStdString();
        if (QString(c.what).startsWith("E10")) {
            // Tags sort as strings, so E10 comes between E1 and E2 and takes L1S2.
            EXPECT_EQ(tags, QStringList({"E1", "E10", "E2"}));
        }
    }
}

// E1 is 100 m long, E2 is switched off and E3 is 50 m long, all on grid G1.
TEST_F(StationCalculatorTest, OffsetsLayTheDipolesEndToEndAndSaveMovesTheElectrodes) {
    lib.project.writeSettings(twoGrids);
    CsamtLibrary::Csamt csamt;
    csamt.dipoles = {{"E1", 100}, {"E2", 80, false}, {"E3", 50}};
    csamt.gridId = "{g1}";
    const std::string id = lib.addCsamt(0, csamt);
    ASSERT_TRUE(lib.load());
    Editor e(lib, id);
    QAbstractItemModelTester tester(e.dialog->stationTableModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With a current grid and Save possible, the offset column is shown next to the other three.
    EXPECT_TRUE(e.offsetShown());
    EXPECT_EQ(e.shownHeaders(), QStringList({"Channel ID", "Station Name", "Dipole Length [m]", "Station Offset [m]"}));
    e.find<QSpinBox>("lineSpinBox")->setValue(4);
    e.find<QSpinBox>("stationSpinBox")->setValue(10);
    e.find<QSpinBox>("lineOffset")->setValue(25);
    e.find<QDoubleSpinBox>("e1PosElectrodeOffset")->setValue(10.0);

    // Worked example with first electrode offset 10: E1's centre is 10 + 100/2 = 60, and E3's is
    // 10 + 100 + 50/2 = 135. Switched-off E2 adds no length and gets station index 0.
    EXPECT_EQ(e.chan("E1", CC::ChanStationIndex).toInt(), 10);
    EXPECT_DOUBLE_EQ(e.chan("E1", CC::ChanDipoleCentre).toDouble(), 60.0);
    EXPECT_EQ(e.chan("E3", CC::ChanStationIndex).toInt(), 11);
    EXPECT_DOUBLE_EQ(e.chan("E3", CC::ChanDipoleCentre).toDouble(), 135.0);
    EXPECT_EQ(e.chan("E3", CC::ChanLineIndex).toInt(), 4);
    EXPECT_EQ(e.chan("E2", CC::ChanStationIndex).toInt(), 0);

    // A new dipole length moves the later stations at once.
    auto* table = e.dialog->stationTableModel();
    // With E1 at 120 m, E3's centre becomes 10 + 120 + 25 = 155; E1 is then set back to 100.
    table->setData(e.dialog->getIdx(0, CC::ChanDipoleLength), 120.0);
    EXPECT_DOUBLE_EQ(e.chan("E3", CC::ChanDipoleCentre).toDouble(), 155.0);
    table->setData(e.dialog->getIdx(0, CC::ChanDipoleLength), 100.0);

    e.save()->click();
    EXPECT_EQ(e.dialog->result(), QDialog::Accepted);
    // Only E1 is listed, because it is the only channel whose cells were edited and left changed.
    EXPECT_EQ(e.dialog->changeList, QSet<QString>({"E1"}));
    const QString e1 = "E1";
    // E1's electrodes after Save: both sit at L = 25, the line offset. Along the line they sit at
    // 10 and 10 + 100 = 110, which gives half-lengths of 50.
    const std::vector<std::pair<int, double>> electrodes = {
        {CC::ChanNegElectrodeLPos, 25}, {CC::ChanNegElectrodeSPos, 10}, {CC::ChanPosElectrodeLPos, 25},
        {CC::ChanPosElectrodeSPos, 110}, {CC::ChanDipoleLengthPos, 50}, {CC::ChanDipoleLengthNeg, 50}};
    for (const auto& [column, value] : electrodes)
        EXPECT_DOUBLE_EQ(lib.chanValue(id, e1, column, Qt::UserRole).toDouble(), value) << column;
    EXPECT_EQ(lib.chanValue(id, "E3", CC::ChanStationIndex).toInt(), 11);
    EXPECT_EQ(lib.chanValue(id, "E2", CC::ChanStationIndex).toInt(), 0);
    EXPECT_EQ(lib.recValue(id, RC::LineIndex).toInt(), 4);
    EXPECT_EQ(lib.recValue(id, RC::StartingStation).toInt(), 10);
    EXPECT_EQ(lib.recValue(id, RC::LineOffset).toInt(), 25);
    EXPECT_DOUBLE_EQ(lib.recValue(id, RC::FirstElectrodeOffset).toDouble(), 10.0);
    // Saving with a grid sets the reference to GridOrigin and keeps the grid id.
    EXPECT_EQ(locRef(id), GridOrigin);
    EXPECT_EQ(lib.recValue(id, RC::GridId).toString(), "{g1}");
}

// Both CSAMT recordings start with dipoleLocRef 2; the MT recording is there to show that a
// different kind of recording is also untouched.
TEST_F(StationCalculatorTest, SavingOneRecordingLeavesEveryOtherRecordingAsItWas) {
    lib.project.writeSettings(twoGrids);
    CsamtLibrary::Csamt on1, on2;
    on1.gridId = "{g1}";
    on1.dipoleLocRef = 2;
    on2.gridId = "{g2}";
    on2.dipoleLocRef = 2;
    const std::string first = lib.addCsamt(0, on1);
    const std::string second = lib.addCsamt(3600, on2);
    const std::string mt = lib.addMt(7200);
    ASSERT_TRUE(lib.load());
    // Snapshots of the other recordings are taken before the editor opens, so any write at all to
    // them would show.
    const QStringList secondBefore = lib.snapshot(second), mtBefore = lib.snapshot(mt);
    const DipoleLocRef mtRef = locRef(mt);

    Editor e(lib, first);
    e.find<QSpinBox>("lineSpinBox")->setValue(2);
    e.save()->click();

    EXPECT_EQ(lib.recValue(first, RC::LineIndex).toInt(), 2);
    EXPECT_EQ(lib.snapshot(second), secondBefore);
    EXPECT_EQ(lib.snapshot(mt), mtBefore);
    EXPECT_EQ(lib.recValue(second, RC::GridId).toString(), "{g2}");
    // The second recording's GridOrigin reference was not set by this Save, since its snapshot is
    // unchanged.
    EXPECT_EQ(locRef(second), GridOrigin);
    EXPECT_EQ(locRef(mt), mtRef);
}

// Cancel must drop the pending grid without deleting a stored grid that only matches it in place,
// angles and default flag.
TEST_F(StationCalculatorTest, CancelDropsAMadeGridWithoutTouchingTheStore) {
    const std::string id = lib.addCsamt(0);
    ASSERT_TRUE(lib.load());
    const QStringList before = lib.snapshot(id);
    Editor e(lib, id);
    e.addButton()->click();
    ASSERT_FALSE(e.dialog->pendingNewGrid().id.isEmpty());

    // Meanwhile the grid settings store a grid at the same place, with the same angles and default flag.
    GridData same = e.dialog->pendingNewGrid();
    same.id = "{kept}";
    same.name = "Kept";
    GridManager::getInstance(lib.project.path())->save({same});
    const QByteArray file = lib.project.settings();

    e.cancel()->click();
    EXPECT_EQ(e.dialog->result(), QDialog::Rejected);
    // The settings file must be byte for byte as it was after the store wrote {kept}.
    EXPECT_EQ(lib.project.settings(), file);
    ASSERT_EQ(storedGrids().size(), 1);
    EXPECT_EQ(storedGrids().at(0).id, "{kept}");
    // Cancel also clears the pending grid held by the dialog.
    EXPECT_TRUE(e.dialog->pendingNewGrid().id.isEmpty());
    EXPECT_EQ(lib.snapshot(id), before);
}

// A grid stored while the dialog is open must not be lost when the dialog stores its own pending
// grid.
TEST_F(StationCalculatorTest, AMadeGridJoinsTheGridsAddedMeanwhile) {
    const std::string id = lib.addCsamt(0);
    ASSERT_TRUE(lib.load());
    Editor e(lib, id);
    e.addButton()->click();
    const GridData made = e.dialog->pendingNewGrid();

    GridData other;
    other.id = "{other}";
    other.name = "Other";
    other.lat = 10;
    other.isDefault = true;
    GridManager::getInstance(lib.project.path())->save({other});
    // Refreshes the combo box from the store. {other} is selected and comes first; the pending
    // grid stays in the list, after it.
    e.dialog->addGridsToCombo(lib.project.path() + "/", other.id);
    EXPECT_EQ(e.grids()->count(), 2);
    EXPECT_TRUE(e.grids()->itemText(1).endsWith(" [unsaved]"));
    e.grids()->setCurrentIndex(1);

    e.save()->click();
    const QVector<GridData> grids = storedGrids();
    ASSERT_EQ(grids.size(), 2);
    EXPECT_EQ(grids.at(0).id, "{other}");
    EXPECT_EQ(grids.at(1).id, made.id);
    // The made grid is the default one now, and the only one.
    EXPECT_FALSE(grids.at(0).isDefault);
    EXPECT_TRUE(grids.at(1).isDefault);
    EXPECT_EQ(lib.recValue(id, RC::GridId).toString(), made.id);
}

TEST_F(StationCalculatorTest, AGridStoreThatRefusesLeavesTheLibraryAndTheDialogAsTheyWere) {
    // The store is expected to refuse a settings file of version 3, so writing fails during
    // accept().
    lib.project.writeSettings(R"({"version": 3, "grids": []})");
    const std::string id = lib.addCsamt(0);
    ASSERT_TRUE(lib.load());
    const QStringList before = lib.snapshot(id);
    Editor e(lib, id);
    // Shown so the test can check that a failed save leaves the dialog open.
    e.dialog->show();
    e.addButton()->click();
    e.find<QSpinBox>("lineSpinBox")->setValue(9);
    auto* table = e.dialog->stationTableModel();
    table->setData(e.dialog->getIdx(0, CC::ChanDipoleName), "renamed");

    // Called as the Save button's signal calls it; the application's error barrier shows the error.
    int thrown = -1;
    try {
        // accept() is called directly, because the exception must reach this catch block and not
        // the event loop.
        e.dialog->accept();
    } catch (const VtException& error) {
        thrown = error.type;
    }
    EXPECT_EQ(thrown, VT_FILE_WRITING_FAILED);
    EXPECT_EQ(VT_FILE_WRITING_FAILED, 24);
    EXPECT_EQ(lib.snapshot(id), before);
    EXPECT_TRUE(e.dialog->isVisible());
    // The result code is still 0: accept() did not finish, so no result was set.
    EXPECT_EQ(e.dialog->result(), 0);
    // Still pending: a second try once the file is fixed can store everything.
    EXPECT_FALSE(e.dialog->pendingNewGrid().id.isEmpty());
    // Both the made grid and the table edits are kept, so a later Save can store them.
    EXPECT_TRUE(table->hasPendingChanges());
    e.dialog->hide();
}

// In the field QC layout the grid and offset groups are disabled, but Save still works out
// stations and offsets.
TEST_F(StationCalculatorTest, FieldQcComputesAndSavesStationsWithoutAGrid) {
    lib.project.writeSettings(twoGrids);
    CsamtLibrary::Csamt csamt;
    csamt.dipoles = {{"E1", 100}, {"E2", 40}};
    csamt.gridId = "{g1}";
    const std::string id = lib.addCsamt(0, csamt);
    ASSERT_TRUE(lib.load());
    // Opened on a recording that has grid {g1}; in this layout its reference still ends up as
    // ReceiverLocation.
    Editor e(lib, id, LayoutFieldQC);
    EXPECT_FALSE(e.find<QGroupBox>("gridSelectionGrp")->isEnabled());
    EXPECT_FALSE(e.find<QGroupBox>("autoStationOffsetCalcGrpBox")->isEnabled());
    EXPECT_FALSE(e.find<QGroupBox>("autoStationOffsetCalcGrpBox")->isCheckable());
    EXPECT_FALSE(e.offsetShown());
    EXPECT_EQ(e.shownHeaders(), QStringList({"Channel ID", "Station Name", "Dipole Length [m]"}));
    e.find<QSpinBox>("stationSpinBox")->setValue(5);

    e.save()->click();
    EXPECT_EQ(locRef(id), ReceiverLocation);
    EXPECT_EQ(lib.chanValue(id, "E1", CC::ChanStationIndex).toInt(), 5);
    EXPECT_EQ(lib.chanValue(id, "E2", CC::ChanStationIndex).toInt(), 6);
    // Offsets reach the channel rows although their column is hidden: E2's middle lies at 120 m.
    EXPECT_DOUBLE_EQ(lib.chanValue(id, "E1", CC::ChanDipoleCentre).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(lib.chanValue(id, "E2", CC::ChanDipoleCentre).toDouble(), 120.0);
    EXPECT_DOUBLE_EQ(lib.chanValue(id, "E2", CC::ChanPosElectrodeSPos, Qt::UserRole).toDouble(), 140.0);
}

// The grid situations a project recording can open in.
TEST_F(StationCalculatorTest, GridSituations) {
    struct Case {
        const char* what;
        QByteArray settings; // empty: no file
        std::string gridId;
        // Each case checks through its own closure, which gets the editor, the recording id and
        // the case's own library.
        std::function<void(Editor&, const std::string& id, CsamtLibrary& lib)> check;
    };
    // Reads the store of whichever library a case passes in, not the fixture's library.
    const auto stored = [](CsamtLibrary& lib) { return GridManager::getInstance(lib.project.path())->grids(); };
    const std::vector<Case> cases = {
        {"no grids: Save waits for the add button, which makes Grid 1, stored on Save", "", "",
         [&](Editor& e, const std::string& id, CsamtLibrary& lib) {
             EXPECT_EQ(e.grids()->count(), 0);
             EXPECT_FALSE(e.grids()->isEnabled());
             EXPECT_FALSE(e.save()->isEnabled());
             EXPECT_FALSE(e.offsetShown());
             e.addButton()->click();
             const GridData made = e.dialog->pendingNewGrid();
             EXPECT_EQ(made.name, "Grid 1");
             EXPECT_TRUE(made.id.startsWith('{'));
             // The made grid's origin 45.5, -73.5673 is the same origin the grid in the next case
             // is moved to.
             EXPECT_DOUBLE_EQ(made.lat, 45.5);
             EXPECT_DOUBLE_EQ(made.lon, -73.5673);
             EXPECT_EQ(made.azimuth, 0.0);
             EXPECT_EQ(made.declination, 0.0);
             EXPECT_TRUE(made.isDefault);
             EXPECT_EQ(e.grids()->currentIndex(), 0);
             EXPECT_TRUE(e.grids()->currentText().endsWith(" [unsaved]"));
             EXPECT_TRUE(e.save()->isEnabled());
             EXPECT_TRUE(e.find<QGroupBox>("autoStationOffsetCalcGrpBox")->isEnabled());
             // Making a grid writes nothing; the store stays empty and no settings file exists
             // before Save.
             EXPECT_TRUE(stored(lib).isEmpty());
             EXPECT_FALSE(lib.project.exists("projectSettings.json"));
             // A second click makes no second grid.
             e.addButton()->click();
             EXPECT_EQ(e.grids()->count(), 1);
             EXPECT_EQ(e.dialog->pendingNewGrid().id, made.id);
             e.save()->click();
             ASSERT_EQ(stored(lib).size(), 1);
             EXPECT_EQ(stored(lib).at(0).id, made.id);
             EXPECT_EQ(lib.recValue(id, RC::GridId).toString(), made.id);
         }},
        {"a grid id the store lacks: nothing current, no offsets, Save only after the add button", twoGrids,
         "{gone}",
         [&](Editor& e, const std::string& id, CsamtLibrary& lib) {
             EXPECT_EQ(e.grids()->count(), 2);
             EXPECT_EQ(e.grids()->currentIndex(), -1);
             EXPECT_FALSE(e.offsetShown());
             EXPECT_FALSE(e.save()->isEnabled());
             e.grids()->setCurrentIndex(1);
             EXPECT_FALSE(e.save()->isEnabled());
             e.addButton()->click();
             EXPECT_TRUE(e.save()->isEnabled());
             EXPECT_EQ(e.grids()->currentIndex(), 1);
             EXPECT_TRUE(e.grids()->currentText().startsWith(QString::fromUtf8("G2 - Origin: 45.500°N 73.567°W")));
             EXPECT_TRUE(e.grids()->currentText().endsWith(" [unsaved]"));
             // Once per pending grid: picking another and clicking again moves nothing more.
             e.grids()->setCurrentIndex(0);
             e.addButton()->click();
             // The pending update stays on {g2} although G1 was selected when the button was
             // clicked again.
             EXPECT_EQ(e.dialog->pendingUpdatedGrid().id, "{g2}");
             EXPECT_FALSE(e.offsetShown()); // stays hidden for the dialog's life
             e.grids()->setCurrentIndex(1);
             e.save()->click();
             EXPECT_DOUBLE_EQ(GridManager::getInstance(lib.project.path())->getGrid("{g2}").lat, 45.5);
             // G1 keeps its own origin; only the updated G2 changes.
             EXPECT_DOUBLE_EQ(GridManager::getInstance(lib.project.path())->getGrid("{g1}").lon, -73.5);
             EXPECT_EQ(lib.recValue(id, RC::GridId).toString(), "{g2}");
         }},
        {"no grid id: the last default grid is preselected",
         R"({"version": 2, "grids": [{"id": "{d1}", "name": "D1", "isDefault": true},
            {"id": "{n}", "name": "N", "isDefault": false}, {"id": "{d2}", "name": "D2", "isDefault": true}]})",
         "",
         [&](Editor& e, const std::string&, CsamtLibrary&) {
             // A preselected default grid gives the offset column and Save at once, and the add
             // button offers to update it.
             EXPECT_EQ(e.grids()->currentIndex(), 2);
             EXPECT_TRUE(e.offsetShown());
             EXPECT_TRUE(e.save()->isEnabled());
             EXPECT_TRUE(e.find<QToolButton>("gridSettingsBtn")->isEnabled());
             EXPECT_TRUE(e.addButton()->toolTip().startsWith("Update the default grid's"));
         }},
        {"Save at once writes indices, offsets and the number fields", twoGrids, "{g1}",
         [&](Editor& e, const std::string& id, CsamtLibrary& lib) {
             e.save()->click();
             for (const QString tag : {"E1", "E2", "E3"}) {
                 EXPECT_EQ(lib.chanValue(id, tag, CC::ChanStationIndex).toInt(), tag.mid(1).toInt() - 1);
                 EXPECT_DOUBLE_EQ(lib.chanValue(id, tag, CC::ChanDipoleCentre).toDouble(),
                                  100.0 * (tag.mid(1).toInt() - 1) + 50.0);
             }
             EXPECT_EQ(lib.recValue(id, RC::LineIndex).toInt(), 0);
             // Save without edits names no changed channels.
             EXPECT_TRUE(e.dialog->changeList.isEmpty());
         }},
        {"changeList names the renamed dipoles", twoGrids, "{g1}",
         [&](Editor& e, const std::string&, CsamtLibrary&) {
             // Auto-naming renames all three dipoles, so all three are listed.
             e.find<QPushButton>("autoNameStationsBtn")->click();
             e.save()->click();
             EXPECT_EQ(e.dialog->changeList, QSet<QString>({"E1", "E2", "E3"}));
         }},
        {"Cancel after making a grid", "", "",
         [&](Editor& e, const std::string& id, CsamtLibrary& lib) {
             const QStringList before = lib.snapshot(id);
             e.addButton()->click();
             e.find<QPushButton>("autoNameStationsBtn")->click();
             e.cancel()->click();
             EXPECT_FALSE(lib.project.exists("projectSettings.json"));
             EXPECT_TRUE(stored(lib).isEmpty());
             EXPECT_EQ(lib.snapshot(id), before);
         }},
    };
    // Every case gets a new library, because a shared project folder would share one grid store
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsamtLibrary own; // a project of its own: the grid store is kept per project folder
        if (!c.settings.isEmpty())
            own.project.writeSettings(c.settings);
        CsamtLibrary::Csamt csamt;
        csamt.gridId = c.gridId;
        const std::string id = own.addCsamt(0, csamt);
        ASSERT_TRUE(own.load());
        Editor e(own, id);
        c.check(e, id, own);
    }
}

TEST_F(StationCalculatorTest, ARecordingOutsideAProjectGetsNoGrid) {
    const std::string id = lib.addCsamt(0);
    ASSERT_TRUE(lib.load());
    // Deleting the .project file makes the recording's folder no longer a project, so the dialog
    // offers no grids.
    ASSERT_TRUE(QFile::remove(lib.project.file(".project")));
    Editor e(lib, id);
    EXPECT_FALSE(e.grids()->isEnabled());
    EXPECT_FALSE(e.offsetShown());
    // The add button makes no grid here, but Save is enabled anyway.
    e.addButton()->click();
    EXPECT_EQ(e.grids()->count(), 0);
    ASSERT_TRUE(e.save()->isEnabled());
    e.save()->click();
    // Saved without a grid, the reference is ReceiverLocation and no settings file is written.
    EXPECT_EQ(locRef(id), ReceiverLocation);
    EXPECT_FALSE(lib.project.exists("projectSettings.json"));
}

TEST_F(StationCalculatorTest, OpensModallyAsTheLayoutEditorOpensIt) {
    lib.project.writeSettings(twoGrids);
    CsamtLibrary::Csamt csamt;
    csamt.gridId = "{g1}";
    const std::string id = lib.addCsamt(0, csamt);
    ASSERT_TRUE(lib.load());

    StationCalculator dialog(&lib.view, lib.rec(id, RC::Notes), LayoutProjectLibrary);
    int settingsRequests = 0;
    QObject::connect(&dialog, &StationCalculator::requestOpenGridSettings, [&] { ++settingsRequests; });
    EXPECT_EQ(dialog.windowTitle(), "CSAMT Station Editor - " + QString::fromStdString(id));
    ModalDriver driver;
    // The driver runs the clicks on the dialog once it is shown, while exec() below is blocking in
    // the dialog's event loop.
    driver.then([&](QWidget* w) { return w == &dialog; },
                [](QWidget* w) {
                    // The grid settings button only sends a request signal, so the dialog stays
                    // open and Save can still be clicked.
                    w->findChild<QToolButton*>("gridSettingsBtn")->click();
                    w->findChild<QPushButton*>("autoNameStationsBtn")->click();
                    w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
                });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_EQ(dialog.changeList, QSet<QString>({"E1", "E2", "E3"}));
    // With line and first station both 0, auto-naming gives E2 the name L0S1.
    EXPECT_EQ(lib.chanValue(id, "E2", CC::ChanDipoleName).toString(), "L0S1");
}
