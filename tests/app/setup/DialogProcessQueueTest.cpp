#include "QueueFixtures.h"

#include "core/ProcessTable.h"
#include "plots/ResistivityPlotterWidget.h"
#include "setup/DialogProcessQueue.h"
#include "setup/ProcessSiteFolder.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "plots/MTProcessOutput.h"
#include "sites/MTProcessSite.h"
#include "support/FileSizeLimit.h"

#include <QAction>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <gtest/gtest.h>

#include <cmath>

using namespace queuetest;

namespace {

QString statusOf(const DialogProcessQueue& dialog, const QString& id) {
    QTableWidgetItem* item = dialog.table()->getItem(id, ProcessTable::Status);
    return item ? item->text() : QString();
}

QString idOfRow(const DialogProcessQueue& dialog, int row) {
    return dialog.table()->item(row, ProcessTable::SiteName)->data(ProcessTable::ProcessIdRole).toString();
}

void clearSettings() {
    QSettings().remove("QueueWindow");
}

} // namespace

// Ex and Ey need a dipole length when present; a set-up without Ey passes.
TEST(DialogProcessQueueTest, DipoleCheckOnExAndEyOnly) {
    clearSettings();
    HalfSpaceProject project(false);
    BoxRecorder boxes;
    DialogProcessQueue dialog(nullptr, nullptr, project.projectPath);

    ProcParams bad = project.params();
    bad.channels[Ex].dipoleLength = -5;
    dialog.startProcess(bad);
    EXPECT_EQ(boxes.boxes, QStringList{"Dipole length invalid|Dipole lengths are not specified. Please review layout."});
    EXPECT_EQ(dialog.table()->rowCount(), 0);
    EXPECT_FALSE(QDir(project.projectPath + "/_process_sites").exists());

    ProcParams noEy = project.params();
    noEy.channels.remove(Ey);
    noEy.channels[Hx].dipoleLength = 0; // magnetic channels pass whatever their length
    dialog.startProcess(noEy);
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1);
    const QString id = idOfRow(dialog, 0);
    EXPECT_EQ(id.size(), 38);
    EXPECT_EQ(id, id.toLower());
    EXPECT_TRUE(dialog.ProcessSiteExists(id));
    EXPECT_TRUE(dialog.isVisible());

    // Without data the run fails: the row goes, and the job takes its empty folder with it.
    QPointer<ProcessTask> task = dialog.task(id);
    ASSERT_TRUE(waitUntil([&] { return dialog.table()->rowCount() == 0; }));
    EXPECT_EQ(boxes.tray, QStringList{"Processing Aborted|Processing of Halfspace A was aborted"});
    EXPECT_TRUE(dialog.plotArea()->isHidden());
    EXPECT_TRUE(waitUntil([&] { return task.isNull(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !dialog.ProcessSiteExists(id); }, 5000));
}

// The run that matters most: a real processing of the half-space recording from the set-up to
// the saved site. The row goes from "Initializing" through "Processing" to "Done", the loader
// saves the site, the calibration files are copied once, and the site's results give the
// half-space back.
TEST(DialogProcessQueueTest, HalfSpaceRunEndsAsASavedSite) {
    clearSettings();
    HalfSpaceProject project;
    BoxRecorder boxes;
    QWidget window;
    DialogProcessQueue dialog(nullptr, nullptr, project.projectPath, &window);
    ProcessSiteLoader loader(project.projectPath);
    QObject::connect(&dialog, &DialogProcessQueue::newSiteProcessed, &loader, &ProcessSiteLoader::addNewMTSite);
    QObject::connect(&loader, &ProcessSiteLoader::mtSiteSavingFailed, &dialog,
                     &DialogProcessQueue::removeProcessQueueRow);
    QSharedPointer<MTProcessSite> site;
    QObject::connect(&loader, &ProcessSiteLoader::newMTSiteAdded, [&](QSharedPointer<MTProcessSite> s) { site = s; });
    QStringList statuses;
    QObject::connect(dialog.table(), &QTableWidget::itemChanged, [&](QTableWidgetItem* item) {
        if (item->column() == ProcessTable::Status && (statuses.isEmpty() || statuses.last() != item->text()))
            statuses << item->text();
    });
    QMap<double, quint64> windows;
    countWindows(dialog, windows);
    int setups = 0;
    QObject::connect(&dialog, &DialogProcessQueue::processSetupFinished, [&] { ++setups; });

    dialog.startProcess(project.params());
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    const QString id = idOfRow(dialog, 0);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(dialog.table()->item(0, ProcessTable::Reference)->text(), "Magnetic");
    EXPECT_EQ(dialog.table()->item(0, ProcessTable::SiteName)->text(), "Halfspace A");
    QPointer<ProcessTask> task = dialog.task(id);
    ASSERT_TRUE(task);
    EXPECT_TRUE(dialog.isProcessing());
    EXPECT_TRUE(dialog.removeButton()->isEnabled());
    EXPECT_TRUE(dialog.plotArea()->isVisible());
    EXPECT_TRUE(dialog.plotter(id)->isVisible());

    ASSERT_TRUE(waitUntil([&] { return !site.isNull(); })) << statuses.join(", ").toStdString();
    EXPECT_EQ(statuses.value(0), "Initializing");
    EXPECT_LT(statuses.indexOf("Processing"), statuses.indexOf("Done")) << statuses.join(", ").toStdString();
    EXPECT_GT(statuses.indexOf("Processing"), 0);
    EXPECT_EQ(statusOf(dialog, id), "Done");
    // The finished row keeps the run's time and says nothing is left, rather than going blank.
    EXPECT_FALSE(dialog.table()->getItem(id, ProcessTable::ElapsedTime)->text().isEmpty());
    EXPECT_EQ(dialog.table()->getItem(id, ProcessTable::RemainingTime)->text(), "0s");
    EXPECT_EQ(boxes.tray, QStringList{"Processing Complete|Processing of Halfspace A is complete"});
    const QString folder = project.projectPath + "/_process_sites/" + id;
    EXPECT_EQ(site->getUuid(), id);
    for (const char* name : {"procmeta.json", "xp.bin", "plot_cache_0.bin", "mask", "10128.rxcal", "coil.scal"})
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name;
    EXPECT_EQ(entries(folder).filter(".rxcal").size(), 1);

    // The finished row stays, its task goes once the event loop has turned; it cannot be removed.
    EXPECT_TRUE(waitUntil([&] { return task.isNull(); }, 5000));
    EXPECT_EQ(dialog.task(id), nullptr);
    EXPECT_FALSE(dialog.isProcessing());
    dialog.table()->selectRow(0);
    dialog.updateSelection();
    EXPECT_FALSE(dialog.removeButton()->isEnabled());
    EXPECT_FALSE(dialog.table()->findChild<QAction*>()->isEnabled());
    EXPECT_EQ(dialog.table()->rowCount(), 1);

    // E = Z H with Z of 100 ohm m: rho 100 and phase 45 degrees wherever enough windows were taken.
    EXPECT_GT(expectHalfSpace(site->getOutputByID(0), windows), 3);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
}

// A second run becomes the current one and the first stops feeding its plot; Remove cancels the
// selected run, removes its empty folder and, once the run reports the cancel, its row.
TEST(DialogProcessQueueTest, SecondRunBecomesCurrentAndRemoveCancels) {
    clearSettings();
    HalfSpaceProject project;
    BoxRecorder boxes;
    DialogProcessQueue dialog(nullptr, nullptr, project.projectPath);
    dialog.startProcess(project.params("First"));
    dialog.startProcess(project.params("Second"));
    ASSERT_EQ(dialog.table()->rowCount(), 2);
    const QString first = idOfRow(dialog, 0), second = idOfRow(dialog, 1);
    EXPECT_EQ(dialog.currentProcess(), second);
    EXPECT_FALSE(dialog.task(first)->emitMTResults);
    EXPECT_TRUE(dialog.task(second)->emitMTResults);

    QPointer<ProcessTask> task = dialog.task(first);
    dialog.table()->selectRow(0);
    ASSERT_TRUE(dialog.removeButton()->isEnabled());
    dialog.removeButton()->click();
    // A short run may end in the moment of the click: then it stays as done, with its site.
    ASSERT_TRUE(waitUntil([&] {
        return dialog.table()->rowCount() == 1 || statusOf(dialog, first) == "Done";
    }));
    if (dialog.table()->rowCount() == 1) {
        EXPECT_FALSE(dialog.ProcessSiteExists(first)) << "the empty folder of a cancelled run goes";
        EXPECT_EQ(idOfRow(dialog, 0), second);
        EXPECT_TRUE(boxes.tray.contains("Processing Canceled|Processing of First was canceled"));
        EXPECT_TRUE(waitUntil([&] { return task.isNull(); }, 5000));
    } else {
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(ProcessSiteFolder::sitePath(project.projectPath, first) +
                                                         "/10128.rxcal"); }))
            << "a run done in the moment of the click keeps its site";
    }
    ASSERT_TRUE(waitUntil([&] { return !dialog.isProcessing(); }));
}

// The live plot's subtitle gives the run's span in the site's local time, west of Greenwich too
// (a negative offset once wrapped round to a date 136 years on), or in GPS time.
TEST(DialogProcessQueueTest, PlotSubtitleGivesTheRunsSpanInItsTimeReference) {
    clearSettings();
    HalfSpaceProject project;
    BoxRecorder boxes;
    DialogProcessQueue dialog(nullptr, nullptr, project.projectPath);
    struct Case {
        bool local;
        int offset;
        QString reference;
    } cases[] = {{true, -25200, "Local Time"}, {true, 19800, "Local Time"}, {false, 0, "GPS"}};
    for (const Case& c : cases) {
        ProcParams params = project.params(QString::number(c.offset));
        params.localTime = c.local;
        params.utcOffset = c.offset;
        dialog.startProcess(params);
        const QString id = idOfRow(dialog, dialog.table()->rowCount() - 1);
        ASSERT_NE(dialog.plotter(id), nullptr);
        const auto at = [&](uint t) {
            return QDateTime::fromSecsSinceEpoch(qint64(t) + c.offset, Qt::UTC).toString("MMM dd hh:mm:ss");
        };
        EXPECT_EQ(dialog.plotter(id)->subtitleBase, at(params.startTime) + " to " + at(params.stopTime) + " " + c.reference)
            << c.offset;
    }
    while (dialog.table()->rowCount() > 0 && dialog.isProcessing()) {
        dialog.table()->selectRow(0);
        if (!dialog.removeButton()->isEnabled())
            break;
        const int rows = dialog.table()->rowCount();
        dialog.removeButton()->click();
        waitUntil([&] { return dialog.table()->rowCount() < rows || !dialog.removeButton()->isEnabled(); });
    }
    ASSERT_TRUE(waitUntil([&] { return !dialog.isProcessing(); }));
}

// Without stored settings the window opens at 800 x 600; stored geometry is used only when all
// four keys are there.
TEST(DialogProcessQueueTest, GeometryRestoredOnlyFromCompleteSettings) {
    HalfSpaceProject project(false);
    struct Case {
        QStringList keys;
        QSize expected;
    } cases[] = {{{}, {800, 600}},
                 {{"size", "position", "maximized"}, {800, 600}},
                 {{"size", "position", "maximized", "fullscreen"}, {640, 480}}};
    for (const Case& c : cases) {
        clearSettings();
        QSettings settings;
        settings.beginGroup("QueueWindow");
        const QMap<QString, QVariant> values{{"size", QSize(640, 480)},
                                             {"position", QPoint(10, 10)},
                                             {"maximized", false},
                                             {"fullscreen", false}};
        for (const QString& key : c.keys)
            settings.setValue(key, values.value(key));
        settings.endGroup();
        DialogProcessQueue dialog(nullptr, nullptr, project.projectPath);
        EXPECT_EQ(dialog.size(), c.expected) << c.keys.join(",").toStdString();
    }
}

// A finished and a running row with the live plot; with ORV_SCREENSHOT_DIR set the window is
// saved there as a picture.
TEST(DialogProcessQueueTest, FinishedAndRunningRows) {
    clearSettings();
    HalfSpaceProject project;
    BoxRecorder boxes;
    DialogProcessQueue dialog(nullptr, nullptr, project.projectPath);
    dialog.startProcess(project.params("Finished site"));
    const QString first = idOfRow(dialog, 0);
    ASSERT_TRUE(waitUntil([&] { return statusOf(dialog, first) == "Done"; }));
    dialog.startProcess(project.params("Running site"));
    const QString second = idOfRow(dialog, 1);
    ASSERT_TRUE(waitUntil([&] { return statusOf(dialog, second) == "Processing" || statusOf(dialog, second) == "Done"; }));
    const QByteArray folder = qgetenv("ORV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(folder) + "/process_queue.png");
    EXPECT_EQ(dialog.table()->rowCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return !dialog.isProcessing(); }));
}

// At 800 x 600 the live plot (both its amplitude and phase halves) lies inside the window, whether
// the window is shown before the runs start or opened on runs already going; the table keeps its
// header and a row.
TEST(DialogProcessQueueTest, LivePlotFitsTheWindowShownBeforeOrAfterTheRuns) {
    HalfSpaceProject project;
    BoxRecorder boxes;
    for (const bool showFirst : {true, false}) {
        clearSettings();
        DialogProcessQueue dialog(nullptr, nullptr, project.projectPath);
        if (showFirst)
            dialog.show();
        dialog.startProcess(project.params(showFirst ? "Shown first" : "Shown after"));
        const QString id = idOfRow(dialog, 0);
        ASSERT_TRUE(waitUntil([&] { return statusOf(dialog, id) == "Done"; }));
        if (!showFirst)
            dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);
        ASSERT_EQ(dialog.size(), QSize(800, 600));
        const QWidget* plot = dialog.plotter(id);
        ASSERT_NE(plot, nullptr);
        ASSERT_TRUE(plot->isVisible());
        const QRect inWindow(plot->mapTo(&dialog, QPoint(0, 0)), plot->size());
        EXPECT_TRUE(dialog.rect().contains(inWindow)) << showFirst << " plot " << inWindow.top() << "+"
                                                      << inWindow.height() << " of " << dialog.height();
        EXPECT_GE(plot->height(), plot->minimumSizeHint().height()) << showFirst;
        EXPECT_GE(plot->height(), dialog.height() / 2) << showFirst;
        for (const QWidget* c : plot->findChildren<QWidget*>()) {
            if (c->isVisible()) {
                EXPECT_LE(c->mapTo(&dialog, QPoint(0, 0)).y() + c->height(), dialog.height())
                    << showFirst << " " << c->metaObject()->className() << " beyond the bottom";
            }
        }
        const QTableWidget* table = dialog.table();
        EXPECT_GE(table->viewport()->height(), table->rowHeight(0)) << showFirst;
        const QByteArray folder = qgetenv("ORV_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            dialog.grab().save(QString::fromLocal8Bit(folder) + (showFirst ? "/queue-shown-first.png" : "/queue-shown-after.png"));
    }
}
