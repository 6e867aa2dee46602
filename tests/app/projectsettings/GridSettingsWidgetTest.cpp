/*
 * Drives the grid settings page through its own child widgets, found by object name, against a
 * fresh project folder whose settings file holds zero, two or three grids, or only one. Each test
 * builds a Page, which writes the optional settings bytes before loadGrids reads that folder. It
 * then edits fields or clicks buttons and compares the list texts, the form and the getGrids
 * records. Two rules recur: exactly one grid is default whenever any exist. And gridsChanged turns
 * true when a grid the file already held is moved or made default, or when the first grid of an
 * empty project is added, but not for renames or for grids added beside loaded ones.
 */
#include "ProjectFolder.h"

#include "projectsettings/GridSettingsWidget.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Two grids in the version 2 settings layout, the first flagged default, used by most tests below.
const QByteArray twoGrids = R"({"version": 2, "grids": [
  {"id": "{a}", "name": "North", "lat": 45.5, "lon": -75.25, "azimuth": 10, "declination": -12, "isDefault": true},
  {"id": "{b}", "name": "South", "lat": -33.1, "lon": 151.2, "azimuth": 0, "declination": 5, "isDefault": false}]})";

struct Page {
    // A null byte array, the default, means no settings file is written, so the project holds only
    // its marker.
    explicit Page(const QByteArray& settings = QByteArray()) {
        if (!settings.isNull())
            project.writeSettings(settings);
        // Runs in the body because members are built in declaration order: project and widget
        // exist here, and the child pointers below were looked up right after widget was built.
        widget.loadGrids(project.path());
    }
    ProjectFolder project;
    GridSettingsWidget widget;
    // Each pointer is found once by object name; a child whose object name differs leaves its
    // pointer null.
    QListWidget* list = widget.findChild<QListWidget*>("listWidget");
    QLineEdit* name = widget.findChild<QLineEdit*>("nameLineEdit");
    QDoubleSpinBox* lat = widget.findChild<QDoubleSpinBox*>("latitudeSpinBox");
    QDoubleSpinBox* lon = widget.findChild<QDoubleSpinBox*>("longitudeSpinBox");
    QDoubleSpinBox* azimuth = widget.findChild<QDoubleSpinBox*>("azimuthSpinBox");
    QDoubleSpinBox* declination = widget.findChild<QDoubleSpinBox*>("declinationSpinBox");
    QLabel* trueAzimuth = widget.findChild<QLabel*>("trueAzimuthLbl");
    QPushButton* setDefault = widget.findChild<QPushButton*>("setDefaultBtn");
    QToolButton* add = widget.findChild<QToolButton*>("addGridBtn");

    // Exactly one default while there are grids, drawn as the records say.
    void expectOneDefault() const {
        const QVector<GridData> grids = widget.getGrids();
        int defaults = 0;
        // Assumes list row i draws grids[i], so the records and the list must stay in the same
        // order.
        for (int i = 0; i < grids.size(); ++i) {
            defaults += grids[i].isDefault ? 1 : 0;
            EXPECT_EQ(list->item(i)->text().endsWith(" (Default)"), grids[i].isDefault) << i;
            EXPECT_EQ(list->item(i)->font().bold(), grids[i].isDefault) << i;
        }
        // An empty project must have no default; any project with grids must have exactly one.
        EXPECT_EQ(defaults, grids.isEmpty() ? 0 : 1);
    }
    bool fieldsEnabled() const {
        return name->isEnabled() && lat->isEnabled() && lon->isEnabled() && azimuth->isEnabled() &&
               declination->isEnabled() && setDefault->isEnabled();
    }
};

} // namespace

TEST(GridSettingsWidget, AProjectWithoutGridsGetsItsFirstGridFromThePlusButton) {
    Page page;
    EXPECT_EQ(page.list->count(), 0);
    // With no grids nothing is selected, so every field and the default button start disabled and
    // only add works.
    EXPECT_FALSE(page.name->isEnabled() || page.lat->isEnabled() || page.lon->isEnabled() ||
                 page.azimuth->isEnabled() || page.declination->isEnabled() || page.setDefault->isEnabled());
    EXPECT_TRUE(page.add->isEnabled());
    page.expectOneDefault();

    page.add->click();
    ASSERT_EQ(page.list->count(), 1);
    // The new grid is named by its position, and its list text adds the true azimuth in brackets,
    // 0° for zero azimuth and declination, then the default marker since it is the only grid.
    EXPECT_EQ(page.list->item(0)->text(), QString::fromUtf8("Grid 1 (0°) (Default)"));
    EXPECT_TRUE(page.list->item(0)->font().bold());
    EXPECT_TRUE(page.fieldsEnabled());
    // Unlike grids added beside loaded ones, the first grid of an empty project marks the grids as
    // changed.
    EXPECT_TRUE(page.widget.gridsChanged);
    const GridData grid = page.widget.getGrids()[0];
    EXPECT_EQ(grid.lat, 0.0);
    EXPECT_EQ(grid.lon, 0.0);
    // The id is only checked to be wrapped in braces, like the loaded ids such as {a}.
    EXPECT_TRUE(grid.id.startsWith('{') && grid.id.endsWith('}'));
    EXPECT_EQ(page.name->text(), "Grid 1");
    page.expectOneDefault();
}

TEST(GridSettingsWidget, GridsAddedToAProjectWithGridsDoNotCountAsMovingSites) {
    Page page(twoGrids);
    page.add->click();
    EXPECT_EQ(page.list->count(), 3);
    // The third grid is named Grid 3 from its position and becomes the current row, so the form
    // now edits it.
    EXPECT_EQ(page.widget.getGrids()[2].name, "Grid 3");
    EXPECT_EQ(page.list->currentRow(), 2);
    page.lat->setValue(12.5);
    page.lon->setValue(-8);
    page.azimuth->setValue(30);
    EXPECT_EQ(page.widget.getGrids()[2].lat, 12.5);
    // Even after lat, lon and azimuth all changed, a grid created on this page leaves gridsChanged
    // false.
    EXPECT_FALSE(page.widget.gridsChanged);
    page.expectOneDefault();
}

TEST(GridSettingsWidget, MovingALoadedGridCountsEvenWhenMovedBack) {
    Page page(twoGrids);
    EXPECT_EQ(page.lat->value(), 45.5);
    // Row 0, North, is current after loading, so the spin box edits the loaded default grid.
    page.lat->setValue(46);
    EXPECT_TRUE(page.widget.gridsChanged);
    page.lat->setValue(45.5);
    // The flag stays set: restoring the old latitude does not clear it, although the stored value
    // equals the file's again.
    EXPECT_TRUE(page.widget.gridsChanged);
    EXPECT_EQ(page.widget.getGrids()[0].lat, 45.5);
    page.expectOneDefault();
}

TEST(GridSettingsWidget, ARenameShowsAtOnceAndMovesNothing) {
    // Values with more digits than the spin boxes show, so the checks below prove a rename writes
    // back none of the rounded form values.
    Page page(R"({"version": 2, "grids": [
      {"id": "{p}", "name": "Precise", "lat": 45.123456789, "lon": -75.98765432, "azimuth": 12.345,
       "declination": -3.21987, "isDefault": true}]})");
    page.name->selectAll();
    QTest::keyClicks(page.name, "Line 7");
    // The bracket shows azimuth plus declination, 12.345 + -3.21987 = 9.12513, and the text
    // follows the keystrokes at once.
    EXPECT_EQ(page.list->item(0)->text(), QString::fromUtf8("Line 7 (9.12513°) (Default)"));
    EXPECT_FALSE(page.widget.gridsChanged);
    const GridData grid = page.widget.getGrids()[0];
    // Exact equality: the loaded full-precision numbers survive, not the values the spin boxes
    // display.
    EXPECT_EQ(grid.lat, 45.123456789);
    EXPECT_EQ(grid.lon, -75.98765432);
    EXPECT_EQ(grid.azimuth, 12.345);
    EXPECT_EQ(grid.declination, -3.21987);
    page.expectOneDefault();
}

TEST(GridSettingsWidget, TheListShowsTheRawSumAndTheLabelTheWrappedAzimuth) {
    Page page(twoGrids);
    page.azimuth->setValue(170);
    page.declination->setValue(20);
    // The list shows the raw sum, 170 + 20 = 190, while the label shows the same bearing wrapped
    // as -170.
    EXPECT_EQ(page.list->item(0)->text(), QString::fromUtf8("North (190°) (Default)"));
    EXPECT_EQ(page.trueAzimuth->text(), QString::fromUtf8("-170 °"));

    struct Case {
        double azimuth, declination, expected;
    };
    // Worked cases: 10 - 12 = -2 needs no wrap; 400 wraps to 40; 180 and -180 are both kept as
    // given; a sum 1e-9 below -90 stays as it is within the 1e-12 tolerance.
    for (const Case& c : {Case{10, -12, -2}, Case{170, 20, -170}, Case{-170, -20, 170}, Case{180, 0, 180},
                          Case{-180, 0, -180}, Case{400, 0, 40}, Case{-90, -1e-9, -90.000000001}}) {
        EXPECT_NEAR(GridSettingsWidget::trueAzimuth(c.azimuth, c.declination), c.expected, 1e-12)
            << c.azimuth << " " << c.declination;
    }
}

TEST(GridSettingsWidget, TwoDefaultsInTheFileLoadAsTheLaterOne) {
    // Grids missing lat, lon, azimuth and declination still load; the checks only concern the
    // default flags.
    Page page(R"({"version": 2, "grids": [{"id": "{1}", "name": "A", "isDefault": true},
                                          {"id": "{2}", "name": "B", "isDefault": false},
                                          {"id": "{3}", "name": "C", "isDefault": true}]})");
    const QVector<GridData> grids = page.widget.getGrids();
    ASSERT_EQ(grids.size(), 3);
    // The earlier flag is dropped so only C, the later one, stays default.
    EXPECT_FALSE(grids[0].isDefault);
    EXPECT_TRUE(grids[2].isDefault);
    // Loading selects the first row, not the default one.
    EXPECT_EQ(page.list->currentRow(), 0);
    page.expectOneDefault();
}

TEST(GridSettingsWidget, SelectingAGridFillsTheFormAndChangesNothing) {
    Page page(twoGrids);
    const QVector<GridData> before = page.widget.getGrids();
    QStringList texts;
    for (int i = 0; i < page.list->count(); ++i)
        texts << page.list->item(i)->text();
    // Switching rows fills the form from the stored record; the checks below show that this refill
    // wrote nothing back into a record or list text.
    page.list->setCurrentRow(1);
    EXPECT_EQ(page.name->text(), "South");
    EXPECT_DOUBLE_EQ(page.lat->value(), -33.1);
    EXPECT_DOUBLE_EQ(page.lon->value(), 151.2);
    EXPECT_EQ(page.trueAzimuth->text(), QString::fromUtf8("5 °"));
    page.list->setCurrentRow(0);
    EXPECT_EQ(page.name->text(), "North");
    EXPECT_FALSE(page.widget.gridsChanged);
    for (int i = 0; i < page.list->count(); ++i)
        EXPECT_EQ(page.list->item(i)->text(), texts[i]);
    const QVector<GridData> after = page.widget.getGrids();
    for (int i = 0; i < before.size(); ++i) {
        // Whole records and names are both compared, so a change to any compared field or to the
        // name fails.
        EXPECT_EQ(after[i], before[i]);
        EXPECT_EQ(after[i].name, before[i].name);
    }
    page.expectOneDefault();
}

TEST(GridSettingsWidget, MovingTheDefaultToALoadedGridCountsButToANewOneDoesNot) {
    Page page(twoGrids);
    page.add->click();
    // add left the new third row current, so this makes the new grid default; the flag moves off
    // North without marking a change.
    page.setDefault->click();
    EXPECT_TRUE(page.widget.getGrids()[2].isDefault);
    EXPECT_FALSE(page.widget.gridsChanged);
    page.expectOneDefault();
    page.list->setCurrentRow(1);
    // Moving the default onto South, a grid the file held, does mark a change.
    page.setDefault->click();
    EXPECT_TRUE(page.widget.getGrids()[1].isDefault);
    EXPECT_TRUE(page.widget.gridsChanged);
    page.expectOneDefault();
}

TEST(GridSettingsWidget, LatitudeIsLimitedToTheGlobe) {
    Page page(twoGrids);
    EXPECT_EQ(page.lat->minimum(), -90.0);
    EXPECT_EQ(page.lat->maximum(), 90.0);
    EXPECT_EQ(page.lon->minimum(), -180.0);
    EXPECT_EQ(page.lon->maximum(), 180.0);
    // The spin box clamps 120 to its maximum, and the stored record takes the clamped 90.
    page.lat->setValue(120);
    EXPECT_EQ(page.widget.getGrids()[0].lat, 90.0);
    EXPECT_EQ(page.lat->decimals(), 6);
    EXPECT_EQ(page.azimuth->decimals(), 2);
}
