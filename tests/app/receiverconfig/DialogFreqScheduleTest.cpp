// The frequency schedule dialog and its table model.
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/FreqSchedModel.h"

#include "common/VeltropUtil.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Builds a schedule record with a default current of 1.0.
txScheduleRecord_t record(float frequency, uint16_t duration, float current = 1.0f) {
    txScheduleRecord_t r;
    r.frequency = frequency;
    r.duration = duration;
    r.current = current;
    return r;
}

// recordCount is set, but the dialog shows the length of the record vector instead, as
// ReadOnlyContinuousAndEmptySchedules checks.
txScheduleHeader_t header(uint8_t count) {
    txScheduleHeader_t h;
    h.gapSeconds = 1;
    h.recordCount = count;
    return h;
}

// The label is found by object name and used unchecked, so the name must exist in the dialog's
// form.
QString label(const QDialog& dialog, const char* name) {
    return dialog.findChild<QLabel*>(name)->text();
}

QAbstractItemModel* table(const QDialog& dialog) {
    return dialog.findChild<QTableView*>("tableView")->model();
}

} // namespace

// Columns are frequency, current and duration. The Fatal testers abort the test on any breach of
// the item-model contract, for both the masked and the unmasked model.
TEST(DialogFreqScheduleTest, ModelPassesTheTesterAndShowsRecords) {
    const std::vector<txScheduleRecord_t> recs = {record(1, 12), record(9216, txScheduleRecord_t::CONTINUOUS, 2.5f)};
    FreqSchedModel model(recs, {true, false});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    FreqSchedModel readOnly(recs);
    QAbstractItemModelTester readOnlyTester(&readOnly, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(model.index(1, 0).data().toFloat(), 9216.0f);
    EXPECT_EQ(model.index(1, 1).data().toFloat(), 2.5f);
    // A continuous duration is shown as the infinity sign instead of a number of seconds.
    EXPECT_EQ(model.index(1, 2).data().toString(), QString(QChar(0x221E)));
    EXPECT_EQ(model.index(0, 2).data().toString(), "12");
    EXPECT_FALSE(model.index(2, 0).data().isValid());
    // With a mask, a disabled row is reported Unchecked and drawn struck out; only column 0 is
    // checkable.
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.index(1, 2).data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
    // Edits are refused; enabling goes only through CheckStateRole.
    EXPECT_FALSE(model.setData(model.index(0, 0), 5, Qt::EditRole));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Duration [s]");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());

    // Without a mask there is no check state, no font and no checkbox, and every record counts as
    // enabled.
    EXPECT_FALSE(readOnly.index(0, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(readOnly.index(0, 0).data(Qt::FontRole).isValid());
    EXPECT_FALSE(readOnly.flags(readOnly.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(readOnly.enabled, QVector<bool>({true, true}));

    // A mask short of the records enables the rest.
    FreqSchedModel shortMask(recs, {false});
    EXPECT_EQ(shortMask.enabled, QVector<bool>({false, true}));
}

// The table lists records in reverse, last record on top. The cycle is 12 + 13 + 12 = 37 seconds
// plus one 1-second gap per record, which gives 40.
TEST(DialogFreqScheduleTest, UncheckingTheTopRowShortensTheCycle) {
    const std::vector<txScheduleRecord_t> recs = {record(1, 12), record(64, 13), record(9216, 12)};
    DialogFreqSchedule dialog(header(3), recs, {true, true, true});
    QAbstractItemModel* view = table(dialog);
    ASSERT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->index(0, 0).data().toFloat(), 9216.0f);
    EXPECT_EQ(view->index(1, 0).data().toFloat(), 64.0f);
    EXPECT_EQ(view->index(2, 0).data().toFloat(), 1.0f);
    EXPECT_EQ(label(dialog, "numRecordsLbl"), "3");
    EXPECT_EQ(label(dialog, "duration"), "Every " + VeltropUtil::getDurationStr(40, false));

    // Unchecking the top row drops the last record: 13 + 12 + 2 gaps = 27. getEnabledIndexes stays
    // in record order, so the last entry is false.
    ASSERT_TRUE(view->setData(view->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(view->index(0, column).data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(label(dialog, "numRecordsLbl"), "2");
    EXPECT_EQ(label(dialog, "duration"), "Every " + VeltropUtil::getDurationStr(27, false));
    EXPECT_EQ(dialog.getEnabledIndexes(), QVector<bool>({true, true, false}));

    // Checking the row again restores 3 records and 40 seconds.
    view->setData(view->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(label(dialog, "numRecordsLbl"), "3");
    EXPECT_EQ(label(dialog, "duration"), "Every " + VeltropUtil::getDurationStr(40, false));
}

TEST(DialogFreqScheduleTest, ReadOnlyContinuousAndEmptySchedules) {
    const std::vector<txScheduleRecord_t> recs = {record(30, txScheduleRecord_t::CONTINUOUS), record(5, 10)};
    DialogFreqSchedule readOnly(header(7), recs);
    QAbstractItemModel* view = table(readOnly);
    EXPECT_FALSE(view->index(0, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(view->flags(view->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    // Any continuous record makes the whole cycle "Continuous".
    EXPECT_EQ(label(readOnly, "duration"), "Continuous");
    // The header's count is replaced by the records' own.
    EXPECT_EQ(label(readOnly, "numRecordsLbl"), "2");
    EXPECT_EQ(readOnly.getEnabledIndexes(), QVector<bool>({true, true}));

    // With no records the count is 0 and the cycle is 0 seconds, still formatted as "Every …".
    DialogFreqSchedule empty(header(0), {}, QVector<bool>());
    EXPECT_EQ(label(empty, "numRecordsLbl"), "0");
    EXPECT_EQ(label(empty, "duration"), "Every " + VeltropUtil::getDurationStr(0, false));
    EXPECT_TRUE(empty.getEnabledIndexes().isEmpty());
}
