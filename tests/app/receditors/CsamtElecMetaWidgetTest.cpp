/*
 * Tests for the CSAMT electric dipole panel: which recordings get dipole rows, how dipole lengths
 * are checked, how a polarity click is signalled compared with a rebuild, and how the station
 * editor button finds the project window. Most tests build the panel through PanelHost, move its
 * mapper to a recording row, and then read the panel's rows, grid cells and named child widgets.
 * The last test opens the modal StationCalculator through ModalDriver and collects debug output
 * with a temporary message handler.
 */
#include "ReceditorsFixture.h"

#include "common/ChannelDataCols.h"
#include "projectsettings/StationCalculator.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

using namespace receditorstest;
namespace CC = ChannelDataCols;

namespace {

// Offers the project window's signal, the way the panel finds the window.
class WindowWithGridSettings : public QWidget {
    Q_OBJECT
public:
    // True once anything is connected to gridSettingsDialogClosed, which lets a test tell whether
    // the panel found this widget as its window and hooked the signal.
    bool linked() const { return isSignalConnected(QMetaMethod::fromSignal(&WindowWithGridSettings::gridSettingsDialogClosed)); }
signals:
    void gridSettingsDialogClosed(QString recPath, QString curGridId);
};

// Set only while a test collects messages; a global is used because qInstallMessageHandler takes a
// plain function pointer, so keepDebug cannot capture a list.
QStringList* debugLog = nullptr;
void keepDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only debug-level messages are kept, and nothing is stored while no list is set.
    if (debugLog && type == QtDebugMsg)
        *debugLog << message;
}

class CsamtElecMetaWidgetTest : public RecordingFixture {
protected:
    // The row starts at -1; the column and span outputs are required by getItemPosition but are
    // not used.
    static int gridRow(QGridLayout* grid, QWidget* w) {
        int row = -1, col, rs, cs;
        grid->getItemPosition(grid->indexOf(w), &row, &col, &rs, &cs);
        return row;
    }
};

} // namespace

// The library layout shows the CSAMT rows with azimuth and offset fields; other recording types
// clear the panel, and the field QC layout hides the offset and line-geometry widgets.
TEST_F(CsamtElecMetaWidgetTest, DipoleRowsOfCsamtRecordingsOnly) {
    const QModelIndex csamt = load(recording("C", CSAMT));
    const QModelIndex mt = load(recording("M"));
    const QModelIndex jex = load(recording("J", JEX));
    const QModelIndex tdem = load(recording("T", TDEM));
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    CsamtElecMetaWidget* panel = host.csamt;
    host.mapper.setCurrentIndex(csamt.row());
    EXPECT_FALSE(panel->isHidden());
    ASSERT_EQ(panel->tags(), (QStringList{"E1", "E2"}));
    // The dipole rows begin at grid row 2, so E1 lands on row 2 and E2 on row 3.
    EXPECT_EQ(gridRow(panel->dipoleGrid(), panel->row("E1")->widget(CsamtElecMetaWidget::TagKey)), 2);
    EXPECT_EQ(gridRow(panel->dipoleGrid(), panel->row("E2")->widget(CsamtElecMetaWidget::TagKey)), 3);
    EXPECT_EQ(panel->getData("E1", CsamtElecMetaWidget::TagKey).toString(), "E1");
    EXPECT_EQ(panel->getData("E1", CsamtElecMetaWidget::LengthKey).toString(), "100");
    EXPECT_FALSE(panel->findChild<QWidget*>("lineAzimuthField")->isHidden());
    EXPECT_FALSE(panel->row("E1")->widget(CsamtElecMetaWidget::OffsetKey)->isHidden());
    // Located from the receiver: the origin button warns.
    auto* origin = panel->findChild<QToolButton*>("originPointBtn");
    EXPECT_TRUE(origin->toolTip().startsWith("This recording has not been located using the grid origin point."));

    // Each non-CSAMT recording hides the panel and removes every row, leaving no items in the
    // grid.
    for (const QModelIndex& other : {mt, jex, tdem}) {
        host.mapper.setCurrentIndex(other.row());
        EXPECT_TRUE(panel->isHidden()) << other.row();
        EXPECT_TRUE(panel->tags().isEmpty());
        EXPECT_EQ(panel->dipoleGrid()->count(), 0);
    }

    // A second host on the same CSAMT row, built with the field QC layout.
    PanelHost field(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    field.mapper.setCurrentIndex(csamt.row());
    EXPECT_TRUE(field.csamt->row("E1")->widget(CsamtElecMetaWidget::OffsetKey)->isHidden());
    // The header cell in row 0 of the offset column is hidden along with each row's offset widget.
    EXPECT_TRUE(field.csamt->dipoleGrid()->itemAtPosition(0, CsamtElecMetaWidget::OffsetKey)->widget()->isHidden());
    for (const char* name : {"lineAzimuthLbl", "lineAzimuthField", "lineAzimuthInfo", "originPointLbl",
                             "originPointField", "originPointBtn"})
        EXPECT_TRUE(field.csamt->findChild<QWidget*>(name)->isHidden()) << name;
    // The azimuth label ends with a degree sign in brackets, even while it is hidden.
    EXPECT_TRUE(field.csamt->findChild<QLabel*>("lineAzimuthLbl")->text().endsWith(QString(" [%1]:").arg(QChar(0xB0))));
}

TEST_F(CsamtElecMetaWidgetTest, ValidatesTheLengthsShown) {
    const QModelIndex csamt = load(recording("C", CSAMT));
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    // With no rows loaded there is nothing to fail.
    EXPECT_TRUE(host.csamt->validateELines()); // no rows
    host.mapper.setCurrentIndex(csamt.row());
    const struct {
        const char* shown;
        bool valid;
    } cases[] = {{"0", false}, {"N/A", false}, {"-2", false}, {"0.5", true}, {"100", true}};
    // Only E2 changes between cases; E1 keeps its length of 100, so the result depends on E2
    // alone. Zero, a negative value and non-numeric text fail; 0.5 passes.
    for (const auto& c : cases) {
        host.csamt->row("E2")->setValue(CsamtElecMetaWidget::LengthKey, QString(c.shown));
        EXPECT_EQ(host.csamt->validateELines(), c.valid) << c.shown;
    }
    // A dipole that is off never fails.
    host.csamt->row("E2")->setValue(CsamtElecMetaWidget::LengthKey, QString("0"));
    // The length stays at 0, but a disabled row is skipped.
    host.csamt->row("E2")->setEnabled(false);
    EXPECT_TRUE(host.csamt->validateELines());
}

// A user click emits dataChanged and then stationPolarityChanged with the tag, while
// refreshChanWidgets rebuilds the rows silently and discards unsaved edits.
TEST_F(CsamtElecMetaWidgetTest, PolarityToggleIsAnnouncedAndASilentRefreshIsNot) {
    const QModelIndex csamt = load(recording("C", CSAMT));
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    host.mapper.setCurrentIndex(csamt.row());
    CsamtElecMetaWidget* panel = host.csamt;
    QStringList order;
    QObject::connect(panel, &ChanMetaWidget::dataChanged, [&order] { order << "dataChanged"; });
    QObject::connect(panel, &CsamtElecMetaWidget::stationPolarityChanged, [&order](const QString& tag) { order << tag; });

    // QPointer becomes null when the widget is deleted, which is how the test sees the rebuild.
    const QPointer<QWidget> firstBuild = panel->row("E1")->widget(CsamtElecMetaWidget::PolarityKey);
    const int items = panel->dipoleGrid()->count();
    // The polarity cell is a checkbox, so the cast lets the test click it.
    static_cast<QCheckBox*>(firstBuild.data())->click();
    EXPECT_EQ(order, (QStringList{"dataChanged", "E1"}));

    order.clear();
    host.mapper.refreshChanWidgets();
    EXPECT_TRUE(order.isEmpty());
    // The rebuild took the first build's widgets out and dropped the unsaved toggle.
    EXPECT_TRUE(firstBuild.isNull());
    EXPECT_EQ(panel->dipoleGrid()->count(), items);
    EXPECT_FALSE(panel->getData("E1", CsamtElecMetaWidget::PolarityKey).toBool());

    // editValue followed by submit writes the model, and only E1's channel changes.
    panel->editValue("E1", CC::ChanPolarityInverted, true);
    host.submit();
    EXPECT_TRUE(proxy.chanData(csamt, "E1", CC::ChanPolarityInverted).toBool());
    EXPECT_FALSE(proxy.chanData(csamt, "E2", CC::ChanPolarityInverted).toBool());
}

TEST_F(CsamtElecMetaWidgetTest, StationEditorLinksToTheProjectWindowWhenThereIsOne) {
    const QModelIndex csamt = load(recording("C", CSAMT));
    // The test runs once with the panel inside a window that offers the signal and once with no
    // parent at all.
    for (bool inWindow : {true, false}) {
        WindowWithGridSettings window;
        // The window owns the inner widget. The panel is declared after the window, so it is
        // destroyed first and detaches from its parent before the window deletes its children.
        QWidget* parent = inWindow ? new QWidget(&window) : nullptr;
        CsamtElecMetaWidget panel(parent);
        panel.setSensorModel(&sensorProxy);
        panel.setDataWidgetMapper(&proxy, nullptr);
        panel.loadRecordingData(csamt);
        QSignalSpy changed(&panel, &CsamtElecMetaWidget::stationDataChanged);
        bool linked = false;
        ModalDriver driver;
        // The predicate matches the StationCalculator dialog. The action records the link while
        // the dialog is still open, because the connection is checked at that moment, and then
        // rejects the dialog.
        driver.then([](QWidget* w) { return qobject_cast<StationCalculator*>(w) != nullptr; },
                    [&](QWidget* w) {
                        linked = window.linked();
                        static_cast<QDialog*>(w)->reject();
                    });
        QStringList messages;
        debugLog = &messages;
        // The handler is installed only around the click, so only messages caused by it are kept;
        // the previous handler is then restored.
        const QtMessageHandler old = qInstallMessageHandler(keepDebug);
        panel.findChild<QPushButton*>("editStationsBtn")->click();
        qInstallMessageHandler(old);
        debugLog = nullptr;
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(linked, inWindow);
        // The debug message appears exactly when there is no window ancestor.
        EXPECT_EQ(messages.contains("Failed to find ProjectWindow ancestor."), !inWindow);
        // Rejecting the calculator emits no stationDataChanged.
        EXPECT_TRUE(changed.isEmpty());
    }
}

#include "CsamtElecMetaWidgetTest.moc"
