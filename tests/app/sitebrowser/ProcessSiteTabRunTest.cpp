/*
 * Drives a real processing run of the half-space project through DialogProcessQueue and follows
 * the processed site through ProcessSiteLoader into the model, the tab and back to the queue
 * table. The objects are linked only by the signal connections each test makes: queue to loader on
 * newSiteProcessed, loader to model on newMTSiteAdded, and loader and tab back to the queue for
 * removing and renaming rows. The first test reads the tab's CSV back against the half-space and
 * requires no recorded boxes. The second imposes a file-size limit so the save fails, then checks
 * that the row and the task both go.
 */
#include "../setup/QueueFixtures.h"

#include "common/VtFileDialog.h"
#include "support/FileSizeLimit.h"
#include "core/ProcessTable.h"
#include "plots/VtCustomDblPlot.h"
#include "setup/DialogProcessQueue.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTab.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>
#include <gtest/gtest.h>

#include <cmath>

using namespace queuetest;

// From a set-up to the tab's CSV, wired as the project window wires them: a real processing run
// of the half-space recording, the loader's saved site in the model, the site selected in the
// tab's tree, and the CSV of the highlighted entry giving the half-space back.
TEST(ProcessSiteTabRunTest, HalfSpaceRunFromTheQueueToTheTabCsv) {
    // Removes the stored "QueueWindow" group, so no settings left by an earlier run reach the
    // queue dialog.
    QSettings().remove("QueueWindow");
    HalfSpaceProject project;
    BoxRecorder boxes;
    DialogProcessQueue queue(nullptr, nullptr, project.projectPath);
    ProcessSiteLoader loader(project.projectPath);
    ProcessDataModel model;
    ProcessSiteTab tab(nullptr, &model, &loader, project.projectPath);
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed, &loader, &ProcessSiteLoader::addNewMTSite);
    QObject::connect(&loader, &ProcessSiteLoader::newMTSiteAdded,
                     [&](QSharedPointer<MTProcessSite> site) { model.insertSites({site}); });
    QObject::connect(&loader, &ProcessSiteLoader::mtSiteSavingFailed, &queue, &DialogProcessQueue::removeProcessQueueRow);
    QObject::connect(&tab, &ProcessSiteTab::removeProcessQueueRow, &queue, &DialogProcessQueue::removeProcessQueueRow);
    QObject::connect(&tab, &ProcessSiteTab::updateProcessQueueRowName, &queue, &DialogProcessQueue::updateSiteName);
    // countWindows fills this with a window count per frequency; the CSV check below only trusts
    // frequencies reached by at least 20 windows.
    QMap<double, quint64> windows;
    countWindows(queue, windows);

    queue.startProcess(project.params("Halfspace A"));
    // The run finishes later, so the test polls until newMTSiteAdded has put the one site in the
    // model.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 1; }));
    const QString id = model.index(0, 0).data(Qt::UserRole).toString();
    // Model and queue row share the site id under Qt::UserRole; the rename signal later finds the
    // row by it.
    EXPECT_EQ(id, queue.table()->item(0, 0)->data(Qt::UserRole).toString());

    // The tree shows proxy indexes, so the model's source index is mapped through the proxy before
    // selecting.
    tab.tree()->selectionModel()->select(tab.proxyModel()->mapFromSource(model.indexOfSite(id)),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(tab.plottedEntries().size(), 1);
    EXPECT_EQ(tab.plot()->title->text(), "Halfspace A (Unedited)");
    EXPECT_TRUE(QRegularExpression(R"(^\w{3} \d\d \d\d:\d\d:\d\d \(GPS\) to \w{3} \d\d \d\d:\d\d:\d\d \(GPS\), )")
                    .match(tab.plot()->subtitle->text())
                    .hasMatch())
        << tab.plot()->subtitle->text().toStdString();

    const QString csv = QString::fromStdString(project.dir.path()) + "/out.csv";
    QString proposed;
    // The answerer replaces the file dialog: it records the name proposed in the request's dir and
    // answers with the test path, and it is cleared right after.
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request& r) {
        proposed = r.dir;
        return QStringList{csv};
    });
    tab.saveToCsv();
    VtFileDialog::setAnswerer(nullptr);
    EXPECT_EQ(proposed, "Halfspace A (Unedited).csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // Skips the header line.
    in.readLine();
    int checked = 0;
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(';');
        // Rows with fewer than four fields have no column 3 to check.
        if (cells.size() < 4)
            continue;
        const double f = cells[0].toDouble();
        if (windows.value(f) < 20)
            continue;
        ++checked;
        // Column 1 must lie within 2 of 100, and column 3, taken as an absolute value so either
        // sign passes, within 1 of 45.
        EXPECT_NEAR(cells[1].toDouble(), 100.0, 2.0) << f << " Hz";
        EXPECT_NEAR(std::abs(cells[3].toDouble()), 45.0, 1.0) << f << " Hz";
    }
    // Requiring more than three checked frequencies keeps the loop from passing with almost
    // nothing compared.
    EXPECT_GT(checked, 3);

    // A rename in the tab reaches the queue row.
    tab.itemStateChanged({id, 0}, ItemStatus(1), "Halfspace B", "");
    EXPECT_EQ(queue.table()->item(0, 0)->text(), "Halfspace B");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
}

// A site whose save fails (a file-size limit) leaves no row behind, and its task still goes.
TEST(ProcessSiteTabRunTest, FailedSaveRemovesTheQueueRow) {
    HalfSpaceProject project;
    BoxRecorder boxes;
    DialogProcessQueue queue(nullptr, nullptr, project.projectPath);
    ProcessSiteLoader loader(project.projectPath);
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed, &loader, &ProcessSiteLoader::addNewMTSite);
    QObject::connect(&loader, &ProcessSiteLoader::mtSiteSavingFailed, &queue, &DialogProcessQueue::removeProcessQueueRow);
    int failed = 0;
    QObject::connect(&loader, &ProcessSiteLoader::mtSiteSavingFailed, [&] { ++failed; });
    bool handedOver = false;
    std::unique_ptr<orvtest::FileSizeLimit> limit;
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed, [&] { handedOver = true; });
    // The limit goes on once the run is under way, so only the site's own files hit it.
    queue.startProcess(project.params());
    // The queue row exists right after startProcess, before the run ends, so its id and task can
    // be taken here.
    ASSERT_EQ(queue.table()->rowCount(), 1);
    const QString id = queue.table()->item(0, 0)->data(Qt::UserRole).toString();
    QPointer<ProcessTask> task = queue.task(id);
    limit = std::make_unique<orvtest::FileSizeLimit>(64);
    ASSERT_TRUE(waitUntil([&] { return handedOver; }));
    // The limit is lifted once the site has been handed over, so nothing after that point runs
    // under it.
    limit.reset();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(queue.table()->rowCount(), 0);
    // The QPointer turns null when the task object is destroyed; the wait is given 5000 here.
    EXPECT_TRUE(waitUntil([&] { return task.isNull(); }, 5000));
}
