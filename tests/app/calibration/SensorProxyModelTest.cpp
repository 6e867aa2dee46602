/*
 * Checks the sensor catalogue model and the proxy that filters and orders it for the calibration
 * views. The proxy is given a class bitmask and a calibration-required flag. Each setter's second
 * argument decides whether the proxy re-filters at once or waits for the next setter that does.
 * The tests also show that lookups by sensor type ID reach rows the filter hides, and that both
 * models pass Qt's item-model tester.
 */
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Reads the commercial-name column of each visible proxy row through the proxy's own row/column
// data overload, so the result follows the proxy's order.
QStringList listedNames(const SensorProxyModel& proxy) {
    QStringList names;
    for (int r = 0; r < proxy.rowCount(); ++r)
        names << proxy.data(r, SensorModel::SensorCommercialName, Qt::DisplayRole).toString();
    return names;
}

// One filter setting, given as class mask and calibration flag, together with the names expected
// in order.
struct FilterCase {
    quint64 classes;
    bool calibrationRequired;
    QStringList expected;
};

} // namespace

// Each case builds a fresh proxy, so earlier filters cannot carry over. Requiring calibration
// keeps the first six names of mask 2 in the same order, and mask 0 lists nothing.
TEST(SensorProxyModel, ListsTheSensorsOfTheRequestedClassesInPriorityOrder) {
    const std::vector<FilterCase> cases = {
        {2, false,
         {"KCR-145", "KCR-175", "KCR-140", "ZKCR-20", "KCR-40H", "KCR-70H", "NTK3000", "Fluxgate FXL-39",
          "Fluxgate FXG-70", "Fluxgate FXG-13S70"}},
        {2, true, {"KCR-145", "KCR-175", "KCR-140", "ZKCR-20", "KCR-40H", "KCR-70H"}},
        {28, false, {"RZK-3", "RZK-1", "KX4", "KX3"}},
        {0, false, {}},
    };
    SensorModel model;
    for (const FilterCase& c : cases) {
        SensorProxyModel proxy(&model);
        proxy.setInstClassFilter(c.classes, true);
        proxy.requiresCalibration(c.calibrationRequired, true);
        EXPECT_EQ(listedNames(proxy), c.expected) << "classes " << c.classes << " cal " << c.calibrationRequired;
    }
}

TEST(SensorProxyModel, HiddenSensorsAreStillAnsweredByTypeId) {
    SensorModel model;
    SensorProxyModel proxy(&model);
    // Type 13 is not among the default proxy's rows, yet dataAtSensorID still answers for it, so
    // that lookup ignores the filter. IDs 0 to 18 are valid and 19 or -1 give an invalid value.
    EXPECT_EQ(proxy.getRowByType(13), -1);
    EXPECT_EQ(proxy.dataAtSensorID(13, 1, Qt::DisplayRole).toString(), "CUSTOM");
    EXPECT_EQ(proxy.dataAtSensorID(0, 1, Qt::DisplayRole).toString(), "Unknown");
    EXPECT_FALSE(proxy.dataAtSensorID(19, 1, Qt::DisplayRole).isValid());
    EXPECT_FALSE(proxy.dataAtSensorID(-1, 1, Qt::DisplayRole).isValid());
    // Proxy rows follow the sort priority: type 14, whose priority is 0, comes first, and type 16
    // is last of the ten default rows.
    EXPECT_EQ(proxy.getRowByType(14), 0);
    EXPECT_EQ(proxy.getRowByType(16), 9);
    EXPECT_EQ(proxy.getRowByType(19), -1);
    // Row 10 is one past the ten rows the proxy shows.
    EXPECT_FALSE(proxy.data(10, 0, Qt::DisplayRole).isValid());
}

// Passing false stores the class filter without applying it, so ten default rows stay until
// requiresCalibration(false, true) applies both settings at once.
TEST(SensorProxyModel, AFilterChangeWithoutInvalidationShowsAtTheNextInvalidation) {
    SensorModel model;
    SensorProxyModel proxy(&model);
    proxy.setInstClassFilter(28, false);
    EXPECT_EQ(proxy.rowCount(), 10);
    proxy.requiresCalibration(false, true);
    EXPECT_EQ(listedNames(proxy), QStringList({"RZK-3", "RZK-1", "KX4", "KX3"}));
}

// Horizontal headers give the column names for display only, for columns 0 to 19; the vertical
// header, column 20 and other roles are invalid.
TEST(SensorModel, HeadersAreTheColumnNames) {
    SensorModel model;
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "SensorTypeID");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "SensorCommercialName");
    EXPECT_EQ(model.headerData(19, Qt::Horizontal).toString(), "SensorCommsType");
    EXPECT_FALSE(model.headerData(20, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(1, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST(SensorModel, ValuesComeFromTheCatalogueWithDerivedColumns) {
    SensorModel model;
    auto at = [&](int row, int col, int role = Qt::DisplayRole) { return model.data(model.index(row, col), role); };
    // Row numbers are sensor type IDs. Rows 0 and 13 share priority 19, the value of the two rows
    // the default proxy hides.
    EXPECT_EQ(at(14, SensorModel::SensorModelNumber).toString(), "WQS06");
    EXPECT_EQ(at(14, SensorModel::SensorSortPriority).toInt(), 0);
    EXPECT_EQ(at(0, SensorModel::SensorSortPriority).toInt(), 19);
    EXPECT_EQ(at(13, SensorModel::SensorSortPriority).toInt(), 19);
    for (int id : {5, 6, 16})
        EXPECT_TRUE(at(id, SensorModel::SensorIsThirdParty).toBool()) << id;
    EXPECT_FALSE(at(18, SensorModel::SensorIsThirdParty).toBool());
    // The class mask column is a quint64 variant, the type the proxy's mask compares against.
    EXPECT_EQ(at(9, SensorModel::SensorSupportedRxClasses).userType(), QMetaType::ULongLong);
    EXPECT_EQ(at(9, SensorModel::SensorSupportedRxClasses).value<quint64>(), 8u);
    EXPECT_EQ(at(18, SensorModel::SensorCommsType).toInt(), 1);
    EXPECT_FLOAT_EQ(at(1, SensorModel::SensorNominalGain).toFloat(), 100.0f);
    // Enumerations travel under their own meta types and read as integers.
    const QVariant release = at(7, SensorModel::SensorReleaseState);
    EXPECT_STREQ(release.typeName(), "ReleaseState");
    EXPECT_EQ(release.toInt(), 0);
    EXPECT_EQ(at(4, SensorModel::SensorSignalRange).toInt(), 1);
    // On the name column, Qt::UserRole gives the row's type ID and the tooltip repeats the name;
    // edit access is refused.
    EXPECT_EQ(at(4, SensorModel::SensorCommercialName, Qt::UserRole).toInt(), 4);
    EXPECT_EQ(at(4, SensorModel::SensorCommercialName, Qt::ToolTipRole).toString(), "KCR-140");
    EXPECT_FALSE(at(4, SensorModel::SensorCommercialName, Qt::EditRole).isValid());
    // 19 rows and 20 columns: both indexes lie one past the end.
    EXPECT_FALSE(model.index(19, 0).isValid());
    EXPECT_FALSE(model.index(0, 20).isValid());
}

// insertRows returns false before announcing anything, so neither the model nor the proxy over it
// sees a change: 19 and 10 rows remain.
TEST(SensorModel, InsertingRowsIsRefusedWithoutAnnouncement) {
    SensorModel model;
    SensorProxyModel proxy(&model);
    QSignalSpy about(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    EXPECT_FALSE(model.insertRows(0, 1, QModelIndex()));
    EXPECT_EQ(about.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.rowCount(), 19);
    EXPECT_EQ(proxy.rowCount(), 10);
}

// Fatal mode stops the test at the first inconsistency, including any during the three re-filters;
// the last filter leaves the six calibrated rows of mask 2.
TEST(SensorModel, PassesTheItemModelTester) {
    SensorModel model;
    QAbstractItemModelTester t1(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SensorProxyModel proxy(&model);
    QAbstractItemModelTester t2(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setInstClassFilter(28, true);
    proxy.requiresCalibration(true, true);
    proxy.setInstClassFilter(2, true);
    EXPECT_EQ(proxy.rowCount(), 6);
}
