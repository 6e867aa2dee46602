// Gain choices per gain group and the look-up of a stored gain.
#include "receiverconfig/GainModel.h"
#include "receiverconfig/GainProxyModel.h"

#include <QAbstractItemModelTester>
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Collects the display text of the name column for each row the proxy lets through.
QStringList names(const GainProxyModel& proxy) {
    QStringList list;
    for (int row = 0; row < proxy.rowCount(); ++row)
        list << proxy.index(row, GainModel::NameColumn).data().toString();
    return list;
}
} // namespace

TEST(GainChoicesTest, ModelsPassTheTester) {
    GainModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    GainProxyModel proxy;
    // The proxy tester watches filter changes through both overloads, by gain group and by sensor
    // type.
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setGroupingFilter(GAIN_GROUP_ELECTRIC);
    proxy.setGroupingFilter(SENSOR_NTK3000);

    EXPECT_EQ(model.rowCount(), 14);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.index(3, GainModel::NameColumn).data().toString(), "Normal");
    // The name has a display value only; no edit value is offered.
    EXPECT_FALSE(model.index(3, GainModel::NameColumn).data(Qt::EditRole).isValid());
    EXPECT_EQ(model.index(8, GainModel::GainColumn).data().value<ChanGain>(), CHAN_GAIN_X16);
    EXPECT_EQ(model.index(8, GainModel::GroupingColumn).data().value<GainGrouping>(), GAIN_GROUP_MAGNETIC_1);
}

TEST(GainChoicesTest, RowsPerGroup) {
    GainProxyModel proxy;
    // A fresh proxy has filter -1: no rows, and every gain look-up fails with -1.
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.getGainIndex(CHAN_GAIN_X1, false, true), -1);
    EXPECT_EQ(proxy.getGroupingFilter(), -1);

    const struct {
        int group;
        QStringList names;
    } cases[] = {
        {0, {"Very Attenuated", "Attenuated", "Low", "Normal", "High", "Very High"}},
        {1, {"Low", "Normal", "High"}},
        {2, {"Normal", "High", "Very High"}},
        {3, {"Normal", "High"}},
        {4, {}},
        {-1, {}},
    };
    // Group 4 and -1 are both outside the table and show no rows, and getGroupingFilter still
    // reports the value set.
    for (const auto& c : cases) {
        proxy.setGroupingFilter(static_cast<GainGrouping>(c.group));
        EXPECT_EQ(names(proxy), c.names) << c.group;
        EXPECT_EQ(proxy.getGroupingFilter(), c.group);
    }
}

TEST(GainChoicesTest, SensorTypesChooseTheirGroup) {
    // Maps sensor types 0 to 18 to gain groups, -1 meaning none; types outside that range also
    // give -1.
    const int expected[] = {-1, 2, 2, 2, 1, 2, 1, 1, -1, -1, -1, -1, -1, -1, 1, 1, 2, 1, 3};
    for (int type = 0; type < 19; ++type)
        EXPECT_EQ(GainProxyModel::groupOfSensorType(type), expected[type]) << type;
    for (int type : {-1, 19, 255})
        EXPECT_EQ(GainProxyModel::groupOfSensorType(type), -1) << type;

    GainProxyModel proxy;
    // A sensor type without a group replaces an earlier electric filter, leaving the proxy empty.
    for (int type : {0, 13, 19}) {
        proxy.setGroupingFilter(GAIN_GROUP_ELECTRIC);
        proxy.setGroupingFilter(static_cast<SensorType>(type));
        EXPECT_EQ(proxy.rowCount(), 0) << type;
    }
    // SENSOR_NTK3000 selects group 3, so only "Normal" and "High" remain.
    proxy.setGroupingFilter(SENSOR_NTK3000);
    EXPECT_EQ(names(proxy), QStringList({"Normal", "High"}));
}

// The look-up returns the proxy row for a gain, attenuator and preamplifier combination within the
// current group, or -1 when no row matches.
TEST(GainChoicesTest, GainIndexOfStoredSettings) {
    GainProxyModel proxy;
    const struct {
        GainGrouping group;
        ChanGain gain;
        bool attenuator;
        bool preamplifier;
        int row;
    } cases[] = {
        {GAIN_GROUP_ELECTRIC, CHAN_GAIN_X1, false, true, 3},   {GAIN_GROUP_ELECTRIC, CHAN_GAIN_X1, true, true, 1},
        {GAIN_GROUP_ELECTRIC, CHAN_GAIN_X16, false, true, 5},  {GAIN_GROUP_ELECTRIC, CHAN_GAIN_X4, true, false, -1},
        {GAIN_GROUP_ELECTRIC, CHAN_GAIN_X1, true, false, 0},   {GAIN_GROUP_MAGNETIC_1, CHAN_GAIN_X4, false, false, 1},
        {GAIN_GROUP_MAGNETIC_2, CHAN_GAIN_X4, false, false, 1}, {GAIN_GROUP_MAGNETIC_3, CHAN_GAIN_X16, false, false, -1},
    };
    // For example, electric X1 with preamplifier only is row 3, "Normal", and with the attenuator
    // added it is row 1, "Attenuated".
    for (const auto& c : cases) {
        proxy.setGroupingFilter(c.group);
        EXPECT_EQ(proxy.getGainIndex(c.gain, c.attenuator, c.preamplifier), c.row)
            << c.group << " " << c.gain << " " << c.attenuator << " " << c.preamplifier;
    }
    // Magnetic group 2's X4 gain found at row 1 is the row named "High".
    proxy.setGroupingFilter(GAIN_GROUP_MAGNETIC_2);
    EXPECT_EQ(proxy.index(1, GainModel::NameColumn).data().toString(), "High");
}
