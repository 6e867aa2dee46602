// The MT processing wizard opened on the demo's local station: its electric page shows the
// values of the station it names, whichever way the station changes, and refuses one without
// electric channels; its map beside the pages labels its axes and scale and names the stations
// it processes.
#include "UserPathFixture.h"
#include "WizardSteps.h"

#include "maps/Map.h"
#include "maps/VtMapGrid.h"
#include "maps/VtProcSetupMapItem.h"
#include "support/MapLabelChecks.h"
#include "support/WidgetFit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QRadioButton>

namespace userpaths {
namespace {

class WizardStation : public UserPath {
protected:
    // The demo imported into a new project, the library at 1200x700, and `steps` run on the
    // wizard opened with Process on the local station, at that size.
    void onLocalStation(const QString& name, const std::function<void(DialogProcessSetupWizard&)>& steps) {
        const Project project = newProject(name);
        std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
        ASSERT_NE(main, nullptr);
        main->resize(1200, 700);
        inWizard(*main->activePrjWindow(), idOf(demo().mtLocal), QSize(1200, 700), steps);
    }
    static QString idOf(const std::string& folder) { return QDir(qs(folder)).dirName(); }
};

// The dipole lengths and contact resistances of the page's Ex and Ey, as shown.
QStringList electricValues(DialogProcessSetupWizard& wizard) {
    QStringList values;
    for (const char* name : {"exLengthLabel", "potResExNorthLabel", "potResExSouthLabel", "eyLengthLabel",
                             "potResEyEastLabel", "potResEyWestLabel"})
        values << wizard.findChild<QLabel*>(name)->text();
    return values;
}

TEST_F(WizardStation, TheElectricPageShowsTheValuesOfTheStationItNames) {
    const QString local = idOf(demo().mtLocal);
    const QString remote = idOf(demo().mtRemote);
    onLocalStation("Wizard station", [&](DialogProcessSetupWizard& wizard) {
        auto* station = wizard.findChild<QComboBox*>("primaryStationElecRefCombo");
        const QStringList own = electricValues(wizard);
        ASSERT_TRUE(station->currentText().contains("MT01")) << station->currentText().toStdString();
        ASSERT_FALSE(own.contains(QString())) << orvtest::lines(own);

        // RR01 picked on the timeline, then MT01 again; RR01 chosen in the box.
        const struct {
            const char* route;
            QString id;
            const char* named;
            bool electric;
        } steps[] = {{"timeline", remote, "RR01", false},
                     {"timeline", local, "MT01", true},
                     {"box", remote, "RR01", false}};
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.named) + " by the " + step.route);
            if (QLatin1String(step.route) == QLatin1String("timeline")) {
                clickWizardBar(wizard, step.id);
            } else {
                for (int i = 0; i < station->count(); ++i)
                    if (station->itemText(i).contains(step.named))
                        station->setCurrentIndex(i);
            }
            ASSERT_TRUE(station->currentText().contains(step.named)) << station->currentText().toStdString();
            const QStringList shown = electricValues(wizard);
            const QStringList warnings = wizard.warningTexts(DialogProcessSetupWizard::ElectricPage);
            if (step.electric) {
                EXPECT_EQ(shown, own);
                EXPECT_TRUE(warnings.filter("mandatory electric").isEmpty()) << orvtest::lines(warnings);
            } else {
                EXPECT_TRUE(shown.join(QString()).isEmpty())
                    << "beside the station without electric channels: " << shown.join(", ").toStdString();
                EXPECT_FALSE(warnings.filter("does not have two mandatory electric channels").isEmpty())
                    << orvtest::lines(warnings);
            }
        }
    });
}

// Ex and Ey picked by hand on the electric page's channel dialog.
void pickElectricByHand(DialogProcessSetupWizard& wizard) {
    ModalDriver driver;
    driver.then([](QWidget* m) { return m->objectName() == "DialogExEyChannelSelection"; },
                [](QWidget* m) {
                    m->findChild<QRadioButton*>("e1LRadioBtn")->click();
                    m->findChild<QRadioButton*>("e2R_RadioButton")->click();
                    m->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    wizard.findChild<QPushButton*>("manualPrimarySelectBtn")->click();
    EXPECT_TRUE(driver.done());
}

// A pair picked by hand belongs to the station it was picked on: a station without electric
// channels chosen next is refused on the page at once, by the box or the timeline, as it is
// when nothing was picked by hand.
TEST_F(WizardStation, AStationWithoutElectricChannelsIsRefusedAfterAManualPick) {
    const QString remote = idOf(demo().mtRemote);
    onLocalStation("Wizard manual pick", [&](DialogProcessSetupWizard& wizard) {
        auto* station = wizard.findChild<QComboBox*>("primaryStationElecRefCombo");
        auto* next = wizard.findChild<QPushButton*>("buttonNext");
        auto* manual = wizard.findChild<QRadioButton*>("manualPrimarySelectRadioBtn");
        const QStringList own = electricValues(wizard);
        for (const char* route : {"box", "timeline"}) {
            SCOPED_TRACE(std::string("RR01 by the ") + route);
            pickElectricByHand(wizard);
            ASSERT_TRUE(manual->isChecked() && manual->isVisible());
            EXPECT_EQ(electricValues(wizard), own);
            EXPECT_TRUE(next->isEnabled());

            if (QLatin1String(route) == QLatin1String("timeline")) {
                clickWizardBar(wizard, remote);
            } else {
                for (int i = 0; i < station->count(); ++i)
                    if (station->itemText(i).contains("RR01"))
                        station->setCurrentIndex(i);
            }
            ASSERT_TRUE(station->currentText().contains("RR01")) << station->currentText().toStdString();
            orvtest::pictureWhenAsked(&wizard, QStringLiteral("wizard-manual-then-RR01-%1").arg(route));
            const QStringList warnings = wizard.warningTexts(DialogProcessSetupWizard::ElectricPage);
            EXPECT_FALSE(warnings.filter("does not have two mandatory electric channels").isEmpty())
                << "with RR01 chosen: " << orvtest::lines(warnings);
            EXPECT_FALSE(next->isEnabled()) << "Next stays enabled with RR01 chosen";
            EXPECT_FALSE(manual->isChecked())
                << "the pick made on MT01 stays checked, hidden: " << manual->text().toStdString();
            EXPECT_TRUE(electricValues(wizard).join(QString()).isEmpty())
                << electricValues(wizard).join(", ").toStdString();

            // MT01 again: its own pair, and the page lets it through.
            for (int i = 0; i < station->count(); ++i)
                if (station->itemText(i).contains("MT01"))
                    station->setCurrentIndex(i);
            EXPECT_EQ(electricValues(wizard), own);
            EXPECT_TRUE(next->isEnabled());
        }
    });
}

// What the wizard's map shows badly: Easting values missing or running into each other, a scale
// bar outside the frame or not one grid spacing long.
QStringList mapFaults(const Map& map) {
    QStringList faults;
    const VtMapGrid* grid = map.getGrid();
    const QRect view = map.viewport()->rect();
    const QTransform toView = map.viewportTransform();
    const auto onScreen = [&](const QGraphicsItem* item) {
        return item->deviceTransform(toView).mapRect(item->boundingRect());
    };
    QList<QRectF> values;
    for (const QGraphicsTextItem* label : grid->eastingLabels())
        if (label->isVisible()) {
            const QRectF at = onScreen(label);
            if (!view.contains(at.toAlignedRect()))
                faults << QStringLiteral("Easting %1 outside the map").arg(label->toPlainText());
            for (const QRectF& other : qAsConst(values))
                if (other.intersects(at))
                    faults << QStringLiteral("Easting %1 runs into its neighbour").arg(label->toPlainText());
            values << at;
        }
    if (values.size() < 2)
        faults
            << QStringLiteral("%1 Easting values in a map %2 px wide").arg(values.size()).arg(view.width());
    const QGraphicsPixmapItem* bar = grid->horizontalScaleBar();
    const QRectF shown = onScreen(bar);
    const double spacing =
        std::abs(map.mapFromScene(QPointF(grid->spacing(), 0)).x() - map.mapFromScene(QPointF(0, 0)).x());
    if (!bar->isVisible() || !view.contains(shown.toAlignedRect()) || std::abs(shown.width() - spacing) > 2)
        faults
            << QStringLiteral(
                   "the scale bar stands at %1,%2 %3 px long (visible %4) for %5 px of %6 m in a map %7x%8")
                   .arg(shown.x())
                   .arg(shown.y())
                   .arg(shown.width())
                   .arg(bar->isVisible())
                   .arg(spacing)
                   .arg(grid->spacing())
                   .arg(view.width())
                   .arg(view.height());
    return faults;
}

// The stations the wizard processes (those with a role on its map) that it leaves unnamed, or
// names away from their marker.
QStringList unnamedStations(const Map& map) {
    QStringList faults;
    const QTransform toView = map.viewportTransform();
    for (auto it = map.getMapItems().cbegin(); it != map.getMapItems().cend(); ++it) {
        const auto* item = qobject_cast<const VtProcSetupMapItem*>(it.value().value(0));
        if (!item || item->roleText().isEmpty())
            continue;
        const QString name = item->getProperties().label;
        const QGraphicsTextItem* label = item->label();
        if (!label->isVisible() || label->toPlainText() != name) {
            faults << QStringLiteral("%1 (%2) is not named").arg(name, item->roleText());
            continue;
        }
        // Its name and role, as one block.
        QRectF at;
        for (const QGraphicsTextItem* shown : item->shownLabels())
            if (shown->isVisible())
                at |= shown->deviceTransform(toView).mapRect(shown->boundingRect());
        const QRectF marker = toView.mapRect(item->markerSceneRect());
        // Beside its marker or the spot it shares.
        QRectF spot = marker;
        for (auto o = map.getMapItems().cbegin(); o != map.getMapItems().cend(); ++o)
            if (!o.value().isEmpty()) {
                const QRectF m = toView.mapRect(o.value().first()->markerSceneRect());
                if (m.contains(marker.center()) && marker.contains(m.center()))
                    spot |= m;
            }
        if (orvtest::screenGap(at, spot) > 1.0)
            faults << QStringLiteral("%1 is named %2 px from its marker")
                          .arg(name)
                          .arg(orvtest::screenGap(at, spot));
    }
    if (faults.isEmpty() && !map.getMapItems().isEmpty()) {
        bool any = false;
        for (auto it = map.getMapItems().cbegin(); it != map.getMapItems().cend(); ++it)
            if (const auto* item = qobject_cast<const VtProcSetupMapItem*>(it.value().value(0)))
                any = any || !item->roleText().isEmpty();
        if (!any)
            faults << QStringLiteral("no station has a role");
    }
    return faults;
}

// The wizard's map beside the pages at the sizes the wizard opens with on a 1366x768 and a 1200x700
// screen, on each page as the user goes through them: the stations it processes named there.
TEST_F(WizardStation, TheMapBesideThePagesShowsItsEastingsAndScale) {
    const Project project = newProject("Wizard map");
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    const QString local = QDir(qs(demo().mtLocal)).dirName();
    for (const QSize& size : {QSize(1008, 720), QSize(1008, 652)}) {
        inWizard(*page, local, size, [&](DialogProcessSetupWizard& wizard) {
            auto* next = wizard.findChild<QPushButton*>("buttonNext");
            auto* map = wizard.findChild<Map*>("map");
            for (int i = 0; i <= DialogProcessSetupWizard::OtherParamsPage; ++i) {
                QTest::qWait(300);
                const QString name = QStringLiteral("wizard-page%1").arg(wizard.currentPage());
                SCOPED_TRACE(name.toStdString() + " at " + std::to_string(size.height()));
                orvtest::pictureWhenAsked(&wizard, name);
                const QStringList faults = mapFaults(*map) + unnamedStations(*map);
                EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
                if (!next->isEnabled() || i == DialogProcessSetupWizard::OtherParamsPage)
                    break; // Next there starts processing
                next->click();
            }
        });
    }
}

} // namespace
} // namespace userpaths
