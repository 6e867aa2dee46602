/*
 * Tests the filter model, which keeps a placeholder "None" row at index 0 above the filters it
 * loads from and saves to a JSON array file. The tests cover writing and reading back every
 * column, with dates stored as UTC text, and the defaults written for a new filter along with the
 * values read from an empty object. They also cover unique naming, protection of the placeholder
 * in setData and removal, a write that fails under a file size limit, and the doCheck helper on
 * pairs of flags.
 */
#include "FileLimit.h"
#include "FileText.h"
#include "ZoneGuard.h"

#include "filters/ProcessFilterModel.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Path of the filters file inside a temporary folder, which is removed together with the folder.
QString path(const orvtest::TempDir& dir) { return QString::fromStdString(dir.file("filters")); }

// A filter with only its name set; every other column keeps its FilterData default.
FilterData named(const QString& name) {
    FilterData data;
    data.insert(FilterColumns::FilterName, name);
    return data;
}

} // namespace

TEST(ProcessFilterModel, EveryKeyRoundTripsAndDatesAreStoredAsUtc) {
    // Kolkata is five and a half hours ahead of UTC, so any date written or read as local time
    // would show up as a wrong hour and minute.
    ZoneGuard zone("Asia/Kolkata");
    orvtest::TempDir dir;
    FilterData data;
    const QDateTime bound(QDate(2021, 3, 5), QTime(14, 30), Qt::UTC);
    // Gives each column a value unlike its default, by type: bools are flipped, ints become 10
    // plus the column index, and dates move the index in minutes past bound, so a swapped or lost
    // column fails the comparison below.
    for (int i = 0; i < static_cast<int>(FilterColumns::Count); ++i) {
        const auto column = static_cast<FilterColumns>(i);
        const QVariant def = data.value(column);
        if (def.userType() == QMetaType::Bool)
            data.insert(column, !def.toBool());
        else if (def.userType() == QMetaType::Int)
            data.insert(column, 10 + i);
        else if (def.userType() == QMetaType::QDate)
            data.insert(column, bound.addSecs(60 * i));
    }
    data.insert(FilterColumns::FilterName, "All keys");
    {
        // This model is destroyed at the end of the scope, before the file is read back directly.
        ProcessFilterModel model(path(dir), nullptr);
        model.insertNewData(data, true);
    }
    const QJsonObject written = readArray(path(dir)).at(0).toObject();
    EXPECT_EQ(written.size(), 26);
    // Dates are written as yyyy.MM.dd.hh.mm in UTC, and each date column was moved by its index in
    // minutes: the expected minutes 45 and 48 are 30 plus column indexes 15 and 18.
    EXPECT_EQ(written.value("proc_start_date").toString(), QString("2021.03.05.14.%1").arg(30 + 15));
    EXPECT_EQ(written.value("proc_end_date").toString(), "2021.03.05.14.48");

    ProcessFilterModel model(path(dir), nullptr);
    // Row 0 is the placeholder, so the one stored filter comes back as row 1.
    ASSERT_EQ(model.rowCount(), 2);
    const FilterData back = model.index(1).data(Qt::UserRole).value<FilterData>();
    for (int i = 0; i < static_cast<int>(FilterColumns::Count); ++i) {
        const auto column = static_cast<FilterColumns>(i);
        // Dates are compared as seconds since the epoch, so a value read back with another time
        // spec but the same instant still passes.
        if (data.value(column).userType() == QMetaType::QDateTime)
            EXPECT_EQ(back.value(column).toDateTime().toSecsSinceEpoch(), data.value(column).toDateTime().toSecsSinceEpoch()) << i;
        else
            EXPECT_EQ(back.value(column), data.value(column)) << i;
    }

    // The documented example: 2021-03-05 14:30 UTC, whatever the zone of the computer.
    FilterData example = named("Example");
    // Stored as the second entry in the file, and written as 14.30 UTC text even though the local
    // zone is Kolkata.
    example.insert(FilterColumns::StartDate, bound);
    model.insertNewData(example, true);
    EXPECT_EQ(readArray(path(dir)).at(1).toObject().value("start_date").toString(), "2021.03.05.14.30");
    ProcessFilterModel again(path(dir), nullptr);
    // 1614902400 s reaches midnight UTC on 2021-03-05, and 14 h 30 min adds 52200 s, giving
    // 1614954600.
    EXPECT_EQ(again.index(2).data(Qt::UserRole).value<FilterData>().value(FilterColumns::StartDate).toDateTime().toSecsSinceEpoch(),
              1614954600);
}

TEST(ProcessFilterModel, DefaultsWriteTodayAtMidnightAndEmptyObjectsReadAsZeros) {
    orvtest::TempDir dir;
    ProcessFilterModel model(path(dir), nullptr);
    // Without a file the model holds only the placeholder, whose edit role has no value, and
    // creating the model writes no file.
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data().toString(), "None");
    EXPECT_FALSE(model.index(0).data(Qt::EditRole).isValid());
    EXPECT_FALSE(QFile::exists(path(dir)));
    model.insertNewData(named("Defaults"), true);
    // Date columns left at their defaults are written as today at midnight, in the same
    // yyyy.MM.dd.hh.mm form.
    const QString today = QDate::currentDate().toString("yyyy.MM.dd") + ".00.00";
    const QJsonObject written = readArray(path(dir)).at(0).toObject();
    for (const char* key : {"proc_start_date", "proc_end_date", "start_date", "end_date"})
        EXPECT_EQ(written.value(key).toString(), today) << key;

    // An entry with no keys at all still loads, as row 1, with each column read as false, 0, an
    // invalid date or an empty string.
    writeBytes(path(dir), "[{}]");
    ProcessFilterModel empty(path(dir), nullptr);
    const FilterData read = empty.index(1).data(Qt::UserRole).value<FilterData>();
    for (int i = 0; i < static_cast<int>(FilterColumns::Count); ++i) {
        const QVariant v = read.value(static_cast<FilterColumns>(i));
        if (v.userType() == QMetaType::Bool)
            EXPECT_FALSE(v.toBool()) << i;
        else if (v.userType() == QMetaType::Int)
            EXPECT_EQ(v.toInt(), 0) << i;
        else if (v.userType() == QMetaType::QDateTime)
            EXPECT_FALSE(v.toDateTime().isValid()) << i;
        else
            EXPECT_EQ(v.toString(), "") << i;
    }
}

TEST(ProcessFilterModel, NamesSetDataAndRemoval) {
    orvtest::TempDir dir;
    ProcessFilterModel model(path(dir), nullptr);
    // Fatal mode ends the test at the first row or signal inconsistency the tester sees during the
    // inserts, edits and removals below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.insertNewData(named("Approved only"), true);
    // Names are trimmed before the duplicate check, so the padded name clashes and is stored as
    // "Approved only (1)", and the third insert becomes "Approved only (2)".
    model.insertNewData(named(" Approved only "), true);
    model.insertNewData(named("Approved only"), true);
    EXPECT_EQ(model.index(2).data().toString(), "Approved only (1)");
    EXPECT_EQ(model.index(3).data().toString(), "Approved only (2)");

    const QByteArray before = readBytes(path(dir));
    // The placeholder row refuses new data, and the file is left byte for byte as it was.
    EXPECT_FALSE(model.setData(model.index(0), QVariant::fromValue(named("x"))));
    EXPECT_EQ(readBytes(path(dir)), before);
    // Storing row 1 under the name it already has keeps it without a suffix, because a row's own
    // name does not count as a duplicate.
    EXPECT_TRUE(model.setData(model.index(1), QVariant::fromValue(named("Approved only"))));
    EXPECT_EQ(model.index(1).data().toString(), "Approved only");

    // Removing "(1)" does not renumber the later row, which keeps its "(2)" suffix.
    EXPECT_TRUE(model.removeRows(2, 1));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1).data().toString(), "Approved only");
    EXPECT_EQ(model.index(2).data().toString(), "Approved only (2)");
    // The placeholder is never written, so the file holds two entries for the model's three rows.
    EXPECT_EQ(readArray(path(dir)).size(), 2);
    // The lookup matches the full suffixed name.
    EXPECT_EQ(model.indexOfData("Approved only (2)", 0).row(), 2);
}

TEST(ProcessFilterModel, AFailedWriteThrowsAndKeepsTheOldFile) {
    orvtest::TempDir dir;
    writeBytes(path(dir), "[]");
    ProcessFilterModel model(path(dir), nullptr);
    try {
        // While limit is in scope, saving the new filter must fail and throw VT_WRITING_FAILED.
        FileSizeLimit limit(100);
        model.insertNewData(named("big"), true);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
    }
    // The old file content survives the failed save, while the new row stays in the model, which
    // gives two rows.
    EXPECT_EQ(readBytes(path(dir)), "[]");
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(ProcessFilterModel, DoCheckIsTrueExactlyWhenThePairDiffers) {
    FilterData data;
    // Tries all four combinations of the two flags; doCheck must be true only for the two where
    // they differ.
    for (bool a : {false, true}) {
        for (bool b : {false, true}) {
            data.insert(FilterColumns::ElecRef, a);
            data.insert(FilterColumns::MagRef, b);
            EXPECT_EQ(doCheck(data, FilterColumns::ElecRef, FilterColumns::MagRef), a != b);
        }
    }
    const FilterData defaults;
    EXPECT_FALSE(doCheck(defaults, FilterColumns::RemoteRef, FilterColumns::LocalRef));
    EXPECT_FALSE(doCheck(defaults, FilterColumns::TipperAvailable, FilterColumns::TipperNotAvailable));
}
