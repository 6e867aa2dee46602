// The demo's recordings as a receiver leaves them, met in the library: each recording's details
// read its statistics (position, battery, temperatures, satellites) without a warning and fit a
// laptop's screen, and the noise test's two coils are listed in the layout pane, where a serial
// number typed into one is saved.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "common/ChannelDataCols.h"
#include "receditors/DialogRecordingDetails.h"
#include "receditors/MagMetaWidget.h"
#include "support/WidgetFit.h"
#include "common/VtMessageWidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>

namespace userpaths {
namespace {

using DemoRecordingsWholePath = UserPath;

const QString kDegree = QString(QChar(0x00B0));

// What the details show of a recording's statistics.
struct ShownDetails {
    QString latitude, longitude, altitude, battery, temperature, satellites;
    QSize size;
    QRect geometry, screen; // the dialog's with its frame, and the screen's free area
    int screenHeight = 0;
    bool opened = false;
};

ShownDetails viewDetails(ProjectWindow* page, const QString& id) {
    ShownDetails shown;
    clickBar(page, id);
    if (::testing::Test::HasFatalFailure())
        return shown;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogRecordingDetails*>(w) != nullptr; },
                [&](QWidget* w) {
                    const auto text = [w](const char* name) {
                        auto* label = w->findChild<QLabel*>(name);
                        return label ? label->text() : QStringLiteral("no label ") + name;
                    };
                    shown.opened = true;
                    shown.latitude = text("latitudeLabel");
                    shown.longitude = text("longitudeLabel");
                    shown.altitude = text("altitudeLabel");
                    shown.battery = text("batteryHelpLabel");
                    shown.temperature = text("temperatureHelpLabel");
                    shown.satellites = text("satellitesHelpLabel");
                    shown.size = w->size();
                    shown.geometry = w->frameGeometry();
                    shown.screen = w->screen()->availableGeometry();
                    shown.screenHeight = shown.screen.height();
                    for (const QSize& screen : {QSize(1200, 700), QSize(1366, 768)}) {
                        w->resize(w->size().boundedTo(screen));
                        orvtest::pictureWhenAsked(w, "recording-details-" + id);
                    }
                    static_cast<QDialog*>(w)->reject();
                });
    page->layoutPanel()->findChild<QPushButton*>("statusIndicatorsButton")->click();
    EXPECT_TRUE(driver.done()) << "the details did not open";
    return shown;
}

// Every recording the demo writes, its details opened from the layout pane. The statistics file
// holds the recording's position, a minute's record per minute begun: the battery falls 5 mV a
// minute from 12.6 V, the temperature cycles 24 to 29 degrees and the satellites 9 to 12.
TEST_F(DemoRecordingsWholePath, EachRecordingsDetailsShowItsPositionAndStatisticsOnALaptopsScreen) {
    ManageMainWindow* main = importIntoMainWindow(
        newProject("Details"),
        {qs(demo().mtLocal), qs(demo().mtRemote), qs(demo().csamt), qs(demo().csamtTx), qs(demo().tdem),
         qs(demo().tdemTx), qs(demo().pnt), qs(demo().calibration)},
        7);
    ASSERT_NE(main, nullptr);
    const std::unique_ptr<ManageMainWindow> owner(main);
    main->resize(1366, 768);
    ProjectWindow* page = main->activePrjWindow();
    // Where the user left the details last time: low on the screen, as on a larger one.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QSettings().setValue("DialogRecDetails/size", QSize(662, 774));
    QSettings().setValue("DialogRecDetails/pos", QPoint(free.left() + 20, free.bottom() - 120));

    struct Case {
        std::string folder;
        const char *latitude, *longitude, *battery, *hottest, *satellites;
    };
    // 20 minutes for MT01 and the noise test, 10 for TD01, 11 for its transmitter, 3 for TX01.
    const Case cases[] = {
        {demo().tdem, "49.240", "123.199", "Low: 12.555 V, High: 12.6 V", "29", "9 - 12 satellites"},
        {demo().tdemTx, "49.240", "123.199", "Low: 12.55 V, High: 12.6 V", "29", "9 - 12 satellites"},
        {demo().mtLocal, "49.261", "123.253", "Low: 12.505 V, High: 12.6 V", "29", "9 - 12 satellites"},
        {demo().pnt, "49.262", "123.254", "Low: 12.505 V, High: 12.6 V", "29", "9 - 12 satellites"},
        {demo().csamtTx, "49.350", "123.151", "Low: 12.59 V, High: 12.6 V", "26", "9 - 11 satellites"},
    };
    for (const Case& c : cases) {
        const QString id = QDir(qs(c.folder)).dirName();
        SCOPED_TRACE(id.toStdString());
        const ShownDetails shown = viewDetails(page, id);
        ASSERT_TRUE(shown.opened);
        EXPECT_EQ(shown.latitude.toStdString(), (c.latitude + kDegree + "N").toStdString());
        EXPECT_EQ(shown.longitude.toStdString(), (c.longitude + kDegree + "W").toStdString());
        EXPECT_EQ(shown.altitude.toStdString(), "350 m");
        EXPECT_EQ(shown.battery.toStdString(), c.battery);
        EXPECT_EQ(shown.temperature.toStdString(),
                  ("Low: 24" + kDegree + "C, High: " + c.hottest + kDegree + "C").toStdString());
        EXPECT_EQ(shown.satellites.toStdString(), c.satellites);
        // Close stays on the screen: the dialog is no taller than the screen's free area.
        EXPECT_LE(shown.size.height(), std::min(shown.screenHeight, 768))
            << shown.size.width() << "x" << shown.size.height();
        // ... and its bottom too, wherever it was left.
        EXPECT_TRUE(shown.screen.contains(shown.geometry))
            << "at " << shown.geometry.x() << ", " << shown.geometry.y() << ", " << shown.geometry.width() << "x"
            << shown.geometry.height();
    }
    EXPECT_TRUE(boxes.noneShown()); // no "Could not load statistics"
}

// The noise test's layout pane lists both coils with their sensors and serial numbers; a serial
// number typed into the second and saved with the pane's Save reaches the library.
TEST_F(DemoRecordingsWholePath, TheNoiseTestsTwoCoilsAreListedAndEditedInTheLayoutPane) {
    const auto window = importIntoNewProject("Two coils", {demo().pnt, demo().calibration}, 1);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    const QString id = QDir(qs(demo().pnt)).dirName();
    clickBar(window.get(), id);
    ASSERT_FALSE(HasFatalFailure());

    DialogLayout* pane = window->layoutPanel();
    auto* panel = pane->findChild<MagMetaWidget*>("magWidget");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tags().join(",").toStdString(), "H1,H2");
    const std::pair<const char*, const char*> coils[] = {{"H1", "5301"}, {"H2", "5302"}};
    for (const auto& [tag, serial] : coils) {
        SCOPED_TRACE(tag);
        const auto row = panel->row(tag);
        ASSERT_TRUE(row);
        auto* sensor = qobject_cast<QComboBox*>(row->widget(MagMetaWidget::SensorCol));
        auto* serialEdit = qobject_cast<QLineEdit*>(row->widget(MagMetaWidget::SerialCol));
        ASSERT_TRUE(sensor && serialEdit);
        pane->findChild<QScrollArea*>("scrollArea")->ensureWidgetVisible(sensor, 10, 10);
        EXPECT_TRUE(sensor->isVisible());
        EXPECT_EQ(sensor->currentText().toStdString(), "KCR-140");
        EXPECT_EQ(serialEdit->text().toStdString(), serial);
    }
    for (const QSize& screen : {QSize(1200, 700), QSize(1366, 768)}) {
        window->resize(screen);
        QTest::qWait(100);
        pane->findChild<QScrollArea*>("scrollArea")
            ->ensureWidgetVisible(panel->row("H2")->widget(MagMetaWidget::SensorCol), 10, 10);
        orvtest::pictureWhenAsked(window.get(), "library-pane-PNT1");
    }
    const QStringList cut = orvtest::cutTexts(panel);
    EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);

    auto* serial = qobject_cast<QLineEdit*>(panel->row("H2")->widget(MagMetaWidget::SerialCol));
    serial->setFocus();
    serial->selectAll();
    QTest::keyClicks(serial, "5399");
    auto* message = pane->findChild<VtMessageWidget*>("layoutMessage");
    ASSERT_TRUE(message && message->buttonForRole(VtMessageWidget::AcceptRole));
    message->buttonForRole(VtMessageWidget::AcceptRole)->click();
    RecordingModel* library = window->recordingModel();
    const QModelIndex rec = library->recIndex(id);
    const auto savedSerial = [&](const QString& tag) {
        for (int c = 0; c < library->rowCount(rec); ++c)
            if (library->index(c, ChannelDataCols::ChanTag, rec).data().toString() == tag)
                return library->index(c, ChannelDataCols::ChanSensorSerial, rec).data().toInt();
        return -1;
    };
    EXPECT_TRUE(waitUntil([&] { return savedSerial("H2") == 5399; })) << savedSerial("H2");
    EXPECT_EQ(savedSerial("H1"), 5301);
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
