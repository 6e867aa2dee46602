/*
 * Drives ChanItemDelegate and RecItemDelegate through QDataWidgetMapper over a plain
 * QStandardItemModel tree of two recordings, the first holding channels E1 and H1. ChannelForm
 * maps labels, a sensor combo box, a line edit, spin boxes and a check box to the channel columns
 * under recording 0. It uses manual submit, so each test decides when widget edits reach the tree.
 * Tests compare widget text, enabled state, tooltips and icons after setCurrentIndex, and cell
 * values after submit. They cover a channel that is off, warning flags, number rounding, sensor
 * choice and a white-noise layout.
 */
#include "recordings/ChanItemDelegate.h"
#include "recordings/RecItemDelegate.h"
#include "recordings/WarningInfo.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"

#include "vtlib/base/SensorType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// LayoutType value used as the white-noise layout; 0 is the other layout exercised.
constexpr int kWhiteNoise = 2;

// Renders an icon at 16x16 so it can be compared pixel for pixel with the label's pixmap.
QImage iconImage(const QString& path) {
    return QIcon(path).pixmap(16, 16).toImage();
}

// Two recordings, the first with two channels; every cell settable per role.
class Tree : public QStandardItemModel {
public:
    // Both recording rows get an ID in column 0, a station label, and layout 0 in both the user
    // and display roles, as the white-noise test also sets both.
    Tree() : QStandardItemModel(2, RC::Count) {
        for (int row = 0; row < 2; ++row) {
            setItem(row, 0, new QStandardItem(QString("ID%1").arg(row)));
            setData(index(row, RC::StationNameWithDuration), QString("REC%1").arg(row));
            setData(index(row, RC::LayoutType), 0, Qt::UserRole);
            setData(index(row, RC::LayoutType), 0);
        }
        // Only recording 0 gets children: a two-row table of CC::Count columns under its column-0
        // item.
        item(0, 0)->setColumnCount(CC::Count);
        item(0, 0)->setRowCount(2);
        for (int row = 0; row < 2; ++row) {
            set(row, CC::ChanTag, row == 0 ? "E1" : "H1");
            set(row, CC::ChanOn, true);
            set(row, CC::ChanGainCol, 4);
            set(row, CC::ChanPreAmp, 1.0);
            set(row, CC::ChanAttenuator, 1.0);
            set(row, CC::ChanSensorTypeIdx, 0);
            set(row, CC::ChanSensorSerial, "1234");
            set(row, CC::ChanDipoleLengthPos, 40.0);
            set(row, CC::ChanDipoleLengthNeg, 45.0);
            set(row, CC::ChanPolarityInverted, false);
            set(row, CC::ChanDC, 0.012345);
            set(row, CC::ChanSamplingRate, 123.456);
            // Each channel starts with a default-constructed WarningInfo under Qt::UserRole.
            setData(chan(row, CC::ChanWarnings), QVariant::fromValue(WarningInfo()), Qt::UserRole);
        }
    }
    // Index of a channel cell under recording 0.
    QModelIndex chan(int row, int column) const { return index(row, column, index(0, 0)); }
    void set(int row, int column, const QVariant& v) { setData(chan(row, column), v); }
};

// A channel panel: widgets mapped to channel columns of the first recording.
struct ChannelForm {
    // The combo box lists sensors by commercial name. The mapper's root is recording 0, so its
    // rows are that recording's channels, and ManualSubmit keeps edits in the widgets until
    // submit.
    ChannelForm(Tree& tree, SensorProxyModel* sensors) {
        sensor.setModel(sensors);
        sensor.setModelColumn(SensorModel::SensorCommercialName);
        mapper.setModel(&tree);
        mapper.setRootIndex(tree.index(0, 0));
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.setItemDelegate(new ChanItemDelegate(sensors, &mapper));
        mapper.addMapping(&tag, CC::ChanTag);
        mapper.addMapping(&status, CC::ChanStatusIcon);
        mapper.addMapping(&gain, CC::ChanGainCol);
        mapper.addMapping(&dc, CC::ChanDC);
        mapper.addMapping(&rate, CC::ChanSamplingRate);
        mapper.addMapping(&sensor, CC::ChanSensorTypeIdx);
        mapper.addMapping(&serial, CC::ChanSensorSerial);
        mapper.addMapping(&posLength, CC::ChanDipoleLengthPos);
        mapper.addMapping(&negLength, CC::ChanDipoleLengthNeg);
        mapper.addMapping(&polarity, CC::ChanPolarityInverted);
        // Ranges wide enough for the dipole lengths the tests show and write: 40, 45 and 12.
        posLength.setRange(0, 1000);
        negLength.setRange(0, 1000);
    }
    void show(int row) { mapper.setCurrentIndex(row); }

    QLabel tag, status, gain, dc, rate;
    QComboBox sensor;
    QLineEdit serial;
    QDoubleSpinBox posLength, negLength;
    QCheckBox polarity;
    QDataWidgetMapper mapper;
};

class RecordingTreeDelegatesTest : public ::testing::Test {
protected:
    // Icon comparisons need the compiled resources, so the test stops early if they are absent.
    void SetUp() override { ASSERT_TRUE(QFile::exists(":/icons/fugue/empty.png")) << "resources are linked"; }
    Tree tree;
    SensorModel sensors;
    // Declared after `sensors`, so the proxy is built on an existing model and destroyed before
    // it.
    SensorProxyModel sensorProxy{&sensors};
};

TEST_F(RecordingTreeDelegatesTest, AChannelThatIsOffShowsNothingAndWritesNothing) {
    // With ChanOn false: the labels read N/A, the sensor box has no selection, the serial is
    // empty, and both dipole boxes are disabled at 0.
    tree.set(0, CC::ChanOn, false);
    ChannelForm form(tree, &sensorProxy);
    form.show(0);
    EXPECT_EQ(form.tag.text(), "E1");
    for (QLabel* label : {&form.gain, &form.dc, &form.rate})
        EXPECT_EQ(label->text(), "N/A");
    EXPECT_TRUE(form.gain.toolTip().isEmpty());
    EXPECT_EQ(form.sensor.currentIndex(), -1);
    EXPECT_TRUE(form.serial.text().isEmpty());
    for (QDoubleSpinBox* box : {&form.posLength, &form.negLength}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->value(), 0.0);
    }

    // Edits every editable widget and then submits. The tree keeps serial 1234, length 40,
    // polarity off and sensor 0, and no sensor name is written.
    form.serial.setText("999");
    form.posLength.setValue(7);
    form.polarity.setChecked(true);
    form.sensor.setCurrentIndex(2);
    EXPECT_TRUE(form.mapper.submit());
    EXPECT_EQ(tree.chan(0, CC::ChanSensorSerial).data().toString(), "1234");
    EXPECT_EQ(tree.chan(0, CC::ChanDipoleLengthPos).data().toDouble(), 40.0);
    EXPECT_FALSE(tree.chan(0, CC::ChanPolarityInverted).data().toBool());
    EXPECT_EQ(tree.chan(0, CC::ChanSensorTypeIdx).data().toInt(), 0);
    EXPECT_FALSE(tree.chan(0, CC::ChanSensorTypeName).data().isValid());
}

TEST_F(RecordingTreeDelegatesTest, TheStatusIconAndToolTipFollowTheWarnings) {
    struct Case {
        int flags;
        QStringList messages;
        bool metadataMissing;
        QString icon;
        QString tip;
    };
    // Flags 0 give the empty icon and no tip. Flag 1 with one message gives an exclamation icon
    // and a bulleted list, and flags 3 give the red one. Missing metadata replaces both the icon
    // and the text.
    const Case cases[] = {
        {0, {}, false, ":/icons/fugue/empty.png", ""},
        {1, {"Low battery"}, false, ":/icons/fugue/exclamation.png",
         "The following warnings were detected:\n- Low battery"},
        {3, {"No signal detected. Check sensor connection", "Saturated"}, false, ":/icons/fugue/exclamation-red.png",
         "The following warnings were detected:\n- No signal detected. Check sensor connection\n- Saturated"},
        {3, {"Saturated"}, true, ":/icons/fugue/exclamation-small-red.png",
         "Channel metadata could not be loaded. Data may be corrupted."},
    };
    for (const Case& c : cases) {
        WarningInfo info;
        info.flags = c.flags;
        info.messages = c.messages;
        tree.setData(tree.chan(1, CC::ChanWarnings), QVariant::fromValue(info), Qt::UserRole);
        tree.set(1, CC::ChanMetadataMissing, c.metadataMissing);
        // A new form per case, so the mapper reads the new warning and metadata cells.
        ChannelForm form(tree, &sensorProxy);
        form.show(1);
        EXPECT_EQ(form.status.toolTip(), c.tip);
        const QPixmap shown = form.status.pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.toImage(), iconImage(c.icon)) << c.icon.toStdString();
    }
}

TEST_F(RecordingTreeDelegatesTest, LabelsRoundNumbersAndShowTheGain) {
    // DC 0.012345 shows as 0.012 and rate 123.456 as 123.5. The gain text and tooltip must match
    // VeltropUtil's output for the stored gain, attenuator and pre-amp values.
    tree.set(0, CC::ChanPreAmp, 10.0);
    ChannelForm form(tree, &sensorProxy);
    form.show(0);
    EXPECT_EQ(form.dc.text(), "0.012");
    EXPECT_EQ(form.rate.text(), "123.5");
    EXPECT_EQ(form.gain.text(), VeltropUtil::formatGainText(4, 1.0, 10.0));
    EXPECT_EQ(form.gain.toolTip(), VeltropUtil::formatGainTooltip(1.0, 10.0));
    EXPECT_EQ(form.serial.text(), "1234");
}

TEST_F(RecordingTreeDelegatesTest, TheSensorBoxWritesTheSensorIdAndNameAndTriaxialSensorsLockThePolarity) {
    int triaxial = -1, single = -1;
    // Scans every sensor type ID the proxy lists and keeps the last three-axis one and the last
    // other one found.
    for (int id = 0; id < SENSOR_TYPE_COUNT; ++id) {
        if (sensorProxy.getRowByType(id) < 0)
            continue;
        const int axis = sensorProxy.dataAtSensorID(id, SensorModel::SensorAxisType, Qt::DisplayRole).toInt();
        (axis == AXIS_TYPE_THREE ? triaxial : single) = id;
    }
    ASSERT_GE(triaxial, 0);
    ASSERT_GE(single, 0);

    tree.set(1, CC::ChanSensorTypeIdx, single);
    ChannelForm form(tree, &sensorProxy);
    form.show(1);
    EXPECT_EQ(form.sensor.currentIndex(), sensorProxy.getRowByType(single));
    EXPECT_TRUE(form.polarity.isEnabled());

    // Choosing a triaxial sensor writes both its ID and its shown name, and disables the polarity
    // box.
    form.sensor.setCurrentIndex(sensorProxy.getRowByType(triaxial));
    ASSERT_TRUE(form.mapper.submit());
    EXPECT_EQ(tree.chan(1, CC::ChanSensorTypeIdx).data().toInt(), triaxial);
    EXPECT_EQ(tree.chan(1, CC::ChanSensorTypeName).data().toString(), form.sensor.currentText());
    EXPECT_FALSE(form.polarity.isEnabled());
    // Moving to channel 0 and back re-reads the cells, so the lock comes from the stored sensor.
    form.show(0);
    form.show(1);
    EXPECT_FALSE(form.polarity.isEnabled());
}

TEST_F(RecordingTreeDelegatesTest, AWhiteNoiseLayoutLocksTheDipoleBoxesAndShowsTheInfoButtons) {
    QComboBox selector;
    selector.setModel(&tree);
    selector.setModelColumn(RC::StationNameWithDuration);
    QToolButton infoA, infoB;
    QLabel station;
    QDataWidgetMapper recMapper;
    recMapper.setModel(&tree);
    recMapper.setItemDelegate(new RecItemDelegate(&recMapper));
    recMapper.addMapping(&selector, RC::StationNameWithDuration);
    recMapper.addMapping(&infoA, 50);
    recMapper.addMapping(&infoB, 51);
    recMapper.addMapping(&station, RC::StationNameWithDuration);

    for (int layout : {0, kWhiteNoise}) {
        tree.setData(tree.index(0, RC::LayoutType), layout, Qt::UserRole);
        tree.setData(tree.index(0, RC::LayoutType), layout);
        // Moving to row 1 and back to 0 forces the mapper to re-read row 0 after the layout
        // change.
        recMapper.setCurrentIndex(1);
        recMapper.setCurrentIndex(0);
        EXPECT_EQ(infoA.isHidden(), layout != kWhiteNoise);
        EXPECT_EQ(infoB.isEnabled(), layout == kWhiteNoise);
        EXPECT_EQ(infoA.icon().isNull(), layout != kWhiteNoise);

        ChannelForm form(tree, &sensorProxy);
        form.show(0);
        EXPECT_EQ(form.posLength.isEnabled(), layout != kWhiteNoise);
        // The negative dipole length still shows 45 in both layouts.
        EXPECT_EQ(form.negLength.value(), 45.0);
        form.posLength.setValue(12);
        // Submit writes 12 to the tree in both layouts, and the enabled state is the same
        // afterwards.
        ASSERT_TRUE(form.mapper.submit());
        EXPECT_EQ(tree.chan(0, CC::ChanDipoleLengthPos).data().toDouble(), 12.0);
        EXPECT_EQ(form.posLength.isEnabled(), layout != kWhiteNoise);
    }

    recMapper.setCurrentIndex(1);
    EXPECT_EQ(selector.currentIndex(), 1);
    EXPECT_EQ(station.text(), "REC1");
    selector.setCurrentIndex(0);
    ASSERT_TRUE(recMapper.submit());
    // The selector only picks the current row: after moving it to 0 and submitting, row 1's
    // station label stays REC1.
    EXPECT_EQ(tree.index(1, RC::StationNameWithDuration).data().toString(), "REC1") << "the selector is not written";
}

} // namespace
