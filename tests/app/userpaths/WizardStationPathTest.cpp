// The MT processing wizard opened on the demo's local station: its electric page shows the
// values of the station it names, whichever way the station changes; its map beside the pages
// labels its axes and scale.
#include "UserPathFixture.h"
#include "WizardSteps.h"

#include "maps/Map.h"
#include "maps/VtMapGrid.h"
#include "support/WidgetFit.h"

#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QLabel>

namespace userpaths {
namespace {

using WizardStation = UserPath;

// The dipole lengths and contact resistances of the page's Ex and Ey, as shown.
QStringList electricValues(DialogProcessSetupWizard& wizard) {
    QStringList values;
    for (const char* name : {"exLengthLabel", "potResExNorthLabel", "potResExSouthLabel", "eyLengthLabel",
                             "potResEyEastLabel", "potResEyWestLabel"})
        values << wizard.findChild<QLabel*>(name)->text();
    return values;
}

TEST_F(WizardStation, TheElectricPageShowsTheValuesOfTheStationItNames) {
    const Project project = newProject("Wizard station");
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
    ASSERT_NE(main, nullptr);
    main->resize(1200, 700);
    ProjectWindow* page = main->activePrjWindow();
    const QString local = QDir(qs(demo().mtLocal)).dirName();
    const QString remote = QDir(qs(demo().mtRemote)).dirName();

    inWizard(*page, local, QSize(1200, 700), [&](DialogProcessSetupWizard& wizard) {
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

// The wizard's map beside the pages at the sizes the wizard opens with on a 1366x768 and a 1200x700
// screen, on each page as the user goes through them.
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
            for (int i = 0; i <= DialogProcessSetupWizard::ReferencePage; ++i) {
                QTest::qWait(300);
                const QString name = QStringLiteral("wizard-page%1").arg(wizard.currentPage());
                SCOPED_TRACE(name.toStdString() + " at " + std::to_string(size.height()));
                orvtest::pictureWhenAsked(&wizard, name);
                const QStringList faults = mapFaults(*map);
                EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
                if (!next->isEnabled())
                    break;
                next->click();
            }
        });
    }
}

} // namespace
} // namespace userpaths
