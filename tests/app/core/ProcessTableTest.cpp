/*
 * Tests ProcessTable, the job list view. Rows are keyed by job uuid. Progress, status, elapsed and
 * remaining cells follow the update calls, with the special values -2, -1 and 0 shown as text.
 * Updates for unknown ids are ignored, and choosing Remove from a row's menu emits stopProcessing
 * exactly once.
 */
#include "core/ProcessTable.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Returns null when no row has this id; otherwise returns the progress bar placed as the cell
// widget in that row.
QProgressBar* bar(ProcessTable& table, const QString& id) {
    QTableWidgetItem* item = table.getItem(id, ProcessTable::Progress);
    return item ? qobject_cast<QProgressBar*>(table.cellWidget(item->row(), ProcessTable::Progress))
                : nullptr;
}
} // namespace

TEST(ProcessTable, RowsFollowTheirJobs) {
    ProcessTable table;
    // Only warns, so model consistency problems are logged without failing the test.
    QAbstractItemModelTester tester(table.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    table.addRow("{a}", "Site A", "Local", "Queued", "", "");
    table.addRow("{b}", "Site B", "Remote", "Queued", "", "");
    EXPECT_EQ(bar(table, "{a}")->value(), -1) << "no progress shown yet";

    table.updateProgress("{a}", 40);
    table.updateStatus("{a}", PROCESS_DONE);
    EXPECT_EQ(table.getItem("{a}", ProcessTable::Status)->text(), "Done");
    // A done status forces the bar to 100, even though only 40 was reported.
    EXPECT_EQ(bar(table, "{a}")->value(), 100);
    table.updateProgress("{b}", 30);
    table.updateStatus("{b}", PROCESS_CANCELING);
    EXPECT_EQ(bar(table, "{b}")->value(), -1);
    table.updateStatus("{b}", static_cast<ProcessStatus>(8));
    // A status value outside the known ones shows as "Unknown status".
    EXPECT_EQ(table.getItem("{b}", ProcessTable::Status)->text(), "Unknown status");

    const struct {
        int value;
        const char* elapsed;
        const char* remaining;
    } times[] = {{-2, "Estimating...", ""},
                 {-1, "Estimating...", "Estimating"},
                 {0, "", "0s"},
                 {75, "1m 15s", "1m 15s"}};
    for (const auto& t : times) {
        table.updateElapsedTime("{a}", t.value);
        table.updateRemainingTime("{a}", t.value);
        EXPECT_EQ(table.getItem("{a}", ProcessTable::ElapsedTime)->text(), t.elapsed) << t.value;
        EXPECT_EQ(table.getItem("{a}", ProcessTable::RemainingTime)->text(), t.remaining) << t.value;
    }

    // Updates for an id with no row must not add a row.
    table.updateProgress("{nobody}", 10);
    table.updateSiteName("{nobody}", "x");
    EXPECT_EQ(table.rowCount(), 2);
    table.removeProcess("{a}");
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.getItem("{a}", ProcessTable::SiteName), nullptr);
}

TEST(ProcessTable, RemoveFromTheMenuAsksOnceToStop) {
    ProcessTable table;
    table.addRow("{a}", "Site A", "Local", "Processing", "", "");
    QSignalSpy stop(&table, &ProcessTable::stopProcessing);
    QSignalSpy current(&table, &ProcessTable::currentProcessChanged);

    // No selection: no menu.
    table.clearSelection();
    table.showMenu(QPoint());
    EXPECT_TRUE(stop.isEmpty());

    table.selectRow(0);
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last()[0].toString(), "{a}");
    for (int i = 0; i < 3; ++i) {
        // Close each menu at once; the last time choose "Remove".
        const bool choose = i == 2;
        // Queued before showMenu; when it fires it closes any open popup, and on the third round
        // it first triggers the first action, which the test treats as "Remove". With no popup
        // open it does nothing.
        QTimer::singleShot(0, [choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (choose)
                menu->actions().first()->trigger();
            menu->close();
        });
        table.showMenu(QPoint());
    }
    // Two menus closed without a choice and one Remove give exactly one stop request.
    ASSERT_EQ(stop.size(), 1);
    EXPECT_EQ(stop[0][0].toString(), "{a}");
}
