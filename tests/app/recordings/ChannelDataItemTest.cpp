/*
 * Tests ChannelDataItem, the per-channel row under a recording row, through its data and setData
 * by column. The tests cover defaults and headers, derived electrode positions, azimuths held on
 * the parent recording, warning flags and messages, geographic dipole positions, and use in a tree
 * model. Channels are attached with rowtest::addChannel to a concrete recording item, since
 * several columns read or write the parent row. Warnings are read from ChanWarnings under
 * Qt::UserRole as a WarningInfo holding flags and messages.
 */
#include "RowFixtures.h"
#include "RowTreeModel.h"

#include "recordings/CsamtRxRecordingDataItem.h"
#include "recordings/MtRecordingDataItem.h"

#include "common/VeltropUtil.h"
#include "support/TempDir.h"

#include "vtlib/base/SensorType.h"

#include <QAbstractItemModelTester>
#include <QGeoCoordinate>
#include <gtest/gtest.h>

using namespace ChannelDataCols;
using rowtest::addChannel;

namespace {

WarningInfo warnings(const ChannelDataItem& chan) {
    return chan.data(ChanWarnings, Qt::UserRole).value<WarningInfo>();
}

} // namespace

TEST(ChannelRow, ConstructorFillsTagAndDipoleDefaultsAndHeadersAreTheNamedColumns) {
    const ChannelDataItem chan("E3", ChannelItem, nullptr);
    EXPECT_EQ(chan.data(ChanTag, Qt::DisplayRole).toString(), "E3");
    EXPECT_EQ(chan.data(ChanDipoleName, Qt::DisplayRole).toString(), "E3");
    // Comparing with QVariant(0) requires each value to equal the integer 0, not merely to be
    // valid.
    for (int c : {46, 47, 49, 50, 51, 52})
        EXPECT_EQ(chan.data(c, Qt::UserRole), QVariant(0)) << c;
    EXPECT_EQ(chan.columnCount(), 61);
    int headers = 0;
    for (int c = 0; c < chan.columnCount(); ++c)
        headers += chan.headerData(c).isValid() ? 1 : 0;
    // Only 34 of the 61 columns have a header. The others, ChanOn among them, return an invalid
    // QVariant.
    EXPECT_EQ(headers, 34);
    EXPECT_FALSE(chan.headerData(ChanOn).isValid());
    EXPECT_EQ(chan.headerData(ChanDipoleLength).toString(), "Dipole Length [m]");
    EXPECT_FALSE(chan.data(ChanTag, Qt::ToolTipRole).isValid());
}

TEST(ChannelRow, DipoleLengthAndCentreSplitOverTheElectrodes) {
    CsamtRxRecordingDataItem rec;
    rec.setData(RecordingDataCol::LineOffset, 30);
    ChannelDataItem* e1 = addChannel(rec, "E1");
    // The length is split evenly, 100 giving 50 on the positive side and 50 on the negative side.
    e1->setData(ChanDipoleLength, 100);
    EXPECT_EQ(e1->data(ChanDipoleLengthPos, Qt::UserRole).toDouble(), 50.0);
    EXPECT_EQ(e1->data(ChanDipoleLengthNeg, Qt::UserRole).toDouble(), 50.0);
    EXPECT_EQ(e1->data(ChanDipoleLength, Qt::DisplayRole).toDouble(), 100.0);
    // With length 100 and centre 250, the electrodes sit at 250-50 = 200 and 250+50 = 300 along S.
    // Both L positions take the recording's LineOffset of 30.
    e1->setData(ChanDipoleCentre, 250);
    EXPECT_EQ(e1->data(ChanNegElectrodeLPos, Qt::UserRole).toDouble(), 30.0);
    EXPECT_EQ(e1->data(ChanNegElectrodeSPos, Qt::UserRole).toDouble(), 200.0);
    EXPECT_EQ(e1->data(ChanPosElectrodeLPos, Qt::UserRole).toDouble(), 30.0);
    EXPECT_EQ(e1->data(ChanPosElectrodeSPos, Qt::UserRole).toDouble(), 300.0);
    EXPECT_EQ(e1->data(ChanDipoleCentre, Qt::DisplayRole).toDouble(), 250.0);

    e1->setData(ChanPositiveResistance, 12.5);
    e1->setData(ChanSensorSerial, 10232.0);
    // Resistances display with three decimals, and a serial set as a double displays as an
    // integer.
    EXPECT_EQ(e1->data(ChanPositiveResistance, Qt::DisplayRole).toString(), "12.500");
    EXPECT_EQ(e1->data(ChanSensorSerial, Qt::DisplayRole), QVariant(10232));
}

TEST(ChannelRow, AzimuthLivesOnTheRecordingRow) {
    MtRecordingDataItem rec;
    ChannelDataItem* h2 = addChannel(rec, "H2");
    ChannelDataItem* h4 = addChannel(rec, "H4");
    ChannelDataItem* h5 = addChannel(rec, "H5");
    ChannelDataItem* e2 = addChannel(rec, "E2");
    // Setting H2's azimuth writes both H1Azimuth and H4Azimuth on the recording, while H4's own
    // value afterwards changes only H4Azimuth.
    h2->setData(ChanAzimuth, 30);
    EXPECT_EQ(rec.data(RecordingDataCol::H1Azimuth, Qt::UserRole).toInt(), 30);
    EXPECT_EQ(rec.data(RecordingDataCol::H4Azimuth, Qt::UserRole).toInt(), 30);
    h4->setData(ChanAzimuth, 120);
    EXPECT_EQ(rec.data(RecordingDataCol::H1Azimuth, Qt::UserRole).toInt(), 30);
    EXPECT_EQ(rec.data(RecordingDataCol::H4Azimuth, Qt::UserRole).toInt(), 120);
    EXPECT_EQ(h5->data(ChanAzimuth, Qt::DisplayRole).toDouble(), 120.0);
    rec.setData(RecordingDataCol::E1Azimuth, 7);
    EXPECT_EQ(e2->data(ChanAzimuth, Qt::DisplayRole).toDouble(), 7.0);
    // H5 reads H4Azimuth and E2 reads E1Azimuth, but under UserRole a channel holds no azimuth of
    // its own.
    EXPECT_FALSE(h2->data(ChanAzimuth, Qt::UserRole).isValid());
}

TEST(ChannelRow, MagneticWarnings) {
    struct Case {
        const char* name;
        bool on;
        const char* detected;
        int configuredRow;  // row of the built-in sensor table the receiver was set to
        int minSample, maxSample;
        int used, detectedSerial, configuredSerial;
        int flags;
        QStringList messages;
    };
    // Sensor id 0 is "Unknown" in the catalogue; the configured name is its catalogue name.
    const QByteArray catalogueName = ChannelDataItem().data(ChanSensorTypeName, Qt::DisplayRole).toString().toUtf8();
    // An off channel yields no flags or messages, whatever its other values. In the not-present
    // case, flags 3 goes with two messages; every other warned case sets flag 1 with one message.
    // The saturation case uses the catalogue name as the detected sensor, so it raises no sensor
    // mismatch.
    const std::vector<Case> cases = {
        {"off channel", false, "Not Present", 3, 5, 1, 0, 0, 0, 0, {}},
        {"not present", true, "Not Present", 0, 0, 0, 0, 0, 0, 3,
         {"No signal detected. Check sensor connection", "Sensor mismatch"}},
        {"unknown configured row never compared", true, "XYZ", 0, 0, 0, 0, 0, 0, 1, {"Sensor mismatch"}},
        {"saturation", true, catalogueName.constData(), 0, 10, 1, 0, 0, 0, 1,
         {"Saturation on channel. Reduce gain."}},
    };
    for (const Case& c : cases) {
        MtRecordingDataItem rec;
        ChannelDataItem* h1 = addChannel(rec, "H1", c.on);
        h1->setData(ChanSensorTypeIdx, 0);
        h1->setData(ChanSensorTypeDetected, QString::fromUtf8(c.detected));
        h1->setData(ChanSensorTypeConfigured, c.configuredRow);
        h1->setData(ChanMinSampleValue, c.minSample);
        h1->setData(ChanMaxSampleValue, c.maxSample);
        const WarningInfo info = warnings(*h1);
        EXPECT_EQ(info.flags, c.flags) << c.name;
        EXPECT_EQ(info.messages, c.messages) << c.name;
    }

    // A configured row other than "Unknown" that differs from the detected sensor.
    MtRecordingDataItem rec;
    ChannelDataItem* h1 = addChannel(rec, "H1");
    h1->setData(ChanSensorTypeDetected, "XYZ");
    // Configured row 1 is a real catalogue entry, so the message quotes that entry's commercial
    // name.
    h1->setData(ChanSensorTypeConfigured, 1);
    const QString rowName = QString::fromLatin1(sensorArray[1].commercialName);
    EXPECT_TRUE(warnings(*h1).messages.contains(
        QString("Detected sensor (XYZ) does not match configured sensor (%1)").arg(rowName)));
    // A current channel and an unknown kind carry no warnings.
    EXPECT_EQ(warnings(*addChannel(rec, "C1")), WarningInfo());
}

TEST(ChannelRow, SerialChecksOnlyForDigitallyCommunicatingSensors) {
    QString digital;
    // The test takes the first catalogue sensor that communicates digitally and fails if there is
    // none.
    for (int i = 0; i < SENSOR_TYPE_COUNT && digital.isEmpty(); ++i)
        if (VeltropUtil::digitalComEnabled(QString::fromLatin1(sensorArray[i].commercialName)))
            digital = QString::fromLatin1(sensorArray[i].commercialName);
    ASSERT_FALSE(digital.isEmpty());
    auto serialMessages = [&](const QString& detected, int used, int detectedSerial, int configuredSerial) {
        MtRecordingDataItem rec;
        ChannelDataItem* h1 = addChannel(rec, "H1");
        h1->setData(ChanSensorTypeDetected, detected);
        h1->setData(ChanSensorSerial, used);
        h1->setData(ChanSensorSerialDetected, detectedSerial);
        h1->setData(ChanSensorSerialConfigured, configuredSerial);
        QStringList found;
        // Filtering on "erial" catches both "Serial" and "serial".
        for (const QString& m : warnings(*h1).messages)
            if (m.contains("erial"))
                found << m;
        return found;
    };
    // A detected serial of 6 is compared with both the used 5 and the configured 7. A detected
    // serial of 0 triggers neither check, and a non-digital sensor name triggers none.
    EXPECT_EQ(serialMessages(digital, 5, 6, 7),
              QStringList({"Serial number detected 6, used 5", "Detected serial number 6, configured 7"}));
    EXPECT_TRUE(serialMessages(digital, 5, 0, 0).isEmpty());
    EXPECT_TRUE(serialMessages("XYZ", 5, 6, 7).isEmpty());
}

TEST(ChannelRow, ElectricContactWarnings) {
    // Each tuple holds the positive resistance, negative resistance, expected flags and messages.
    // On the positive side, 3 warns while 5 and 100 pass; on the negative side, 10001 and 20000
    // warn while 100 and 10000 pass.
    const std::vector<std::tuple<double, double, int, QStringList>> cases = {
        {3, 20000, 2, {"Check both positive and negative contact resistance"}},
        {3, 100, 2, {"Check positive contact resistance"}},
        {100, 10001, 2, {"Check negative contact resistance"}},
        {5, 10000, 0, {}},
    };
    for (const auto& [pos, neg, flags, messages] : cases) {
        MtRecordingDataItem rec;
        ChannelDataItem* e1 = addChannel(rec, "E1");
        e1->setData(ChanPositiveResistance, pos);
        e1->setData(ChanNegativeResistance, neg);
        EXPECT_EQ(warnings(*e1).flags, flags) << pos << " " << neg;
        EXPECT_EQ(warnings(*e1).messages, messages) << pos << " " << neg;
        // Turning the channel off clears its warnings, whatever the resistances.
        e1->setData(ChanOn, false);
        EXPECT_EQ(warnings(*e1), WarningInfo());
    }
}

TEST(ChannelRow, DipolePositionIsTheCentreTurnedOntoTheLine) {
    struct Case {
        const char* grid;
        double l, s;
        double distance, azimuth;
    };
    // With GridOrigin as reference, S is metres from the grid's lat/lon along azimuth plus
    // declination, and L points 90 degrees further. So azimuth 30 with S=100 lands 100 m away at
    // bearing 30, and azimuth 90 with L=100 lands at bearing 180.
    const std::vector<Case> cases = {
        {R"({"id":"{g}","lat":51,"lon":-114,"azimuth":30,"declination":0})", 0, 100, 100, 30},
        {R"({"id":"{g}","lat":51,"lon":-114,"azimuth":90,"declination":0})", 100, 0, 100, 180},
        // 350 + 15 wraps to 5 degrees, not to -175.
        {R"({"id":"{g}","lat":51,"lon":-114,"azimuth":350,"declination":15})", 0, 100, 100, 5},
    };
    for (const Case& c : cases) {
        orvtest::TempDir dir;
        // The settings file sits in the folder above the recording's FilePath, and the grid with
        // GridId {g} is taken from there.
        dir.writeText("projectSettings.json", std::string(R"({"version":2,"grids":[)") + c.grid + "]}");
        CsamtRxRecordingDataItem rec;
        rec.setData(RecordingDataCol::FilePath, QString::fromStdString(dir.subdir("rec")));
        rec.setData(RecordingDataCol::GridId, "{g}");
        rec.setData(RecordingDataCol::DipoleLocationRef, QVariant::fromValue(GridOrigin));
        ChannelDataItem* e1 = addChannel(rec, "E1");
        // Both electrodes share the same L and S, so the dipole centre is exactly that point.
        for (int col : {ChanNegElectrodeLPos, ChanPosElectrodeLPos})
            e1->setData(col, c.l);
        for (int col : {ChanNegElectrodeSPos, ChanPosElectrodeSPos})
            e1->setData(col, c.s);
        const QGeoCoordinate origin(51, -114);
        const QGeoCoordinate at = e1->data(ChanDipolePosition, Qt::UserRole).value<QGeoCoordinate>();
        EXPECT_NEAR(origin.distanceTo(at), c.distance, 0.01) << c.grid;
        // QGeoCoordinate::azimuthTo returns 0 to 360 degrees, so a wrapped bearing compares
        // directly.
        double azimuth = origin.azimuthTo(at);
        EXPECT_NEAR(azimuth, c.azimuth, 0.01) << c.grid;
    }
}

TEST(ChannelRow, RowsServeATreeModel) {
    RowTreeModel model;
    auto* rec = new MtRecordingDataItem();
    rec->setData(RecordingDataCol::UniqueID, "A_1");
    addChannel(*rec, "E1");
    addChannel(*rec, "H1");
    model.root()->appendChild(rec);
    // The tester checks the model's consistency as it is queried, reporting problems as warnings
    // rather than failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
    // childByName finds H1 at row 1, and asking for a row past the end gives nullptr.
    EXPECT_EQ(rec->childByName("H1"), rec->child(1));
    EXPECT_EQ(rec->child(2), nullptr);
    EXPECT_EQ(rec->child(1)->row(), 1);
}
