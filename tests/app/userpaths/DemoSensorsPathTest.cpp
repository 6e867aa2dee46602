// The demo's sensors as a newcomer meets them in the library: each coil and current sensor shows
// its type, its serial number, what the receiver detected on it and its calibration in the layout
// pane of its recording, and the TDEM recording's details name the transmitter's waveform.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "receditors/DialogRecordingDetails.h"
#include "receditors/JexMetaWidget.h"
#include "receditors/MagMetaWidget.h"
#include "receditors/TdemMagMetaWidget.h"
#include "support/WidgetFit.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

namespace userpaths {
namespace {

using DemoSensorsPath = UserPath;

// What the layout pane shows of one sensor.
struct ShownSensor {
    QString sensor, detected, serial, calibration, warnings;
    bool visible = false;
};

QString textOf(QWidget* w) {
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentText();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return w ? QStringLiteral("a %1").arg(w->metaObject()->className()) : QStringLiteral("nothing");
}

// Scrolls the pane to the widget and tells whether it is on show there.
bool onShow(DialogLayout* pane, QWidget* w) {
    if (!w)
        return false;
    pane->findChild<QScrollArea*>("scrollArea")->ensureWidgetVisible(w, 10, 10);
    return w->isVisible();
}

// The coil row of a receiver recording's magnetic panel (TDEM or MT/CSAMT).
template <class Panel>
ShownSensor coilRow(DialogLayout* pane, const QString& tag, int state, int detected, int calibration) {
    ShownSensor shown;
    auto* panel = pane->findChild<Panel*>();
    const auto row = panel ? panel->row(tag) : nullptr;
    if (!row)
        return shown;
    shown.sensor = textOf(row->widget(Panel::SensorCol));
    shown.detected = textOf(row->widget(detected));
    shown.serial = textOf(row->widget(Panel::SerialCol));
    shown.visible = onShow(pane, row->widget(Panel::SensorCol));
    if (calibration >= 0 && row->widget(calibration))
        shown.calibration = row->widget(calibration)->toolTip();
    if (row->widget(state))
        shown.warnings = row->widget(state)->toolTip();
    return shown;
}

// The current sensor of a transmitter recording.
ShownSensor currentSensor(DialogLayout* pane) {
    ShownSensor shown;
    auto* panel = pane->findChild<JexMetaWidget*>();
    if (!panel)
        return shown;
    auto* sensor = panel->findChild<QComboBox*>("sensorCmb");
    shown.sensor = textOf(sensor);
    shown.serial = textOf(panel->findChild<QLineEdit*>("serialLineEdit"));
    shown.calibration = panel->findChild<QToolButton*>("calBtn")->toolTip();
    shown.visible = onShow(pane, sensor);
    return shown;
}

TEST_F(DemoSensorsPath, EverySensorShowsItsTypeSerialDetectionAndCalibrationInTheLayoutPane) {
    const auto window = importIntoNewProject(
        "Sensors", {demo().csamt, demo().csamtTx, demo().tdem, demo().tdemTx, demo().calibration}, 4);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    DialogLayout* pane = window->layoutPanel();
    const QString found = "Matching calibration found";

    struct Case {
        std::string folder;
        std::function<ShownSensor()> read;
        ShownSensor expected;
    };
    const Case cases[] = {
        {demo().tdem,
         [&] {
             return coilRow<TdemMagMetaWidget>(pane, "H1", TdemMagMetaWidget::StateCol,
                                               TdemMagMetaWidget::DetectedCol, -1);
         },
         {"NTK3000", "NTK3000", "5501", "", "", true}},
        {demo().csamt,
         [&] {
             return coilRow<MagMetaWidget>(pane, "H1", MagMetaWidget::StateKey, MagMetaWidget::DetectedKey,
                                           MagMetaWidget::CalKey);
         },
         {"KCR-140", "KCR-140", "5401", found, "", true}},
        {demo().tdemTx, [&] { return currentSensor(pane); }, {"KX3", "", "6101", found, "", true}},
        {demo().csamtTx, [&] { return currentSensor(pane); }, {"KX3", "", "6101", found, "", true}},
    };
    for (const Case& c : cases) {
        const QString id = QDir(qs(c.folder)).dirName();
        SCOPED_TRACE(id.toStdString());
        clickBar(window.get(), id);
        ASSERT_FALSE(HasFatalFailure());
        const ShownSensor shown = c.read();
        EXPECT_TRUE(shown.visible) << "the sensor is not on show in the layout pane";
        EXPECT_EQ(shown.sensor.toStdString(), c.expected.sensor.toStdString());
        EXPECT_EQ(shown.detected.toStdString(), c.expected.detected.toStdString());
        EXPECT_EQ(shown.serial.toStdString(), c.expected.serial.toStdString());
        EXPECT_EQ(shown.calibration.toStdString(), c.expected.calibration.toStdString());
        EXPECT_EQ(shown.warnings.toStdString(), "") << "the sensor's status icon warns";
        // For a person to look at: the pane scrolled to the sensor at both laptop sizes.
        for (const QSize& screen : {QSize(1200, 700), QSize(1366, 768)}) {
            window->resize(screen);
            QTest::qWait(100);
            c.read();
            QTest::qWait(50);
            orvtest::pictureWhenAsked(window.get(), "library-pane-sensor-" + id);
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The value beside a caption of the details' stacking grid; what stands there otherwise.
QString besideCaption(QWidget* details, const QString& caption) {
    for (QLabel* label : details->findChildren<QLabel*>()) {
        if (label->text() != caption)
            continue;
        auto* grid = label->parentWidget()->findChild<QGridLayout*>("decimationGrid");
        if (!grid)
            return "no grid";
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        QLayoutItem* value = grid->itemAtPosition(row, column + 1);
        return value && value->widget() ? textOf(value->widget()) : QStringLiteral("nothing beside it");
    }
    return "no caption " + caption;
}

TEST_F(DemoSensorsPath, TheTdemRecordingsDetailsNameTheTransmittersWaveform) {
    const auto window = importIntoNewProject("Waveform", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    clickBar(window.get(), QDir(qs(demo().tdem)).dirName());
    ASSERT_FALSE(HasFatalFailure());

    QString waveform;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogRecordingDetails*>(w) != nullptr; },
                [&](QWidget* w) {
                    waveform = besideCaption(w, "Tranmitter Waveform: ");
                    // No event loop here: the driver would take the dialog up again.
                    for (const QSize& screen : {QSize(1200, 700), QSize(1366, 768)}) {
                        w->resize(w->size().boundedTo(screen));
                        orvtest::pictureWhenAsked(w, "recording-details-TD01");
                    }
                    static_cast<QDialog*>(w)->reject();
                });
    window->layoutPanel()->findChild<QPushButton*>("statusIndicatorsButton")->click();
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(waveform.toStdString(), "TDEM Bipolar 50%");
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
