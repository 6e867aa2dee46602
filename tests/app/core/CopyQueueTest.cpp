/*
 * Drives the shared copy queue with copies whose run() waits on a semaphore until the test
 * releases them or they are cancelled. The tests check one-at-a-time order, the queue window's
 * rows, the tray tooltip, and each kind of cancellation. The queue is a single process-wide
 * instance, so every test ends by draining it. Each test also uses its own folder ids, so leftover
 * rows cannot match another test's lookups.
 */
#include "core/ThreadQueueItem.h"
#include "core/ThreadQueueManager.h"
#include "core/ThreadQueueWidget.h"
#include "core/VtApplication.h"
#include "core/VtCopyThread.h"

#include <QLabel>
#include <QProgressBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A copy that runs until the test lets it finish (or it is cancelled).
class GatedCopy : public VtCopyThread {
public:
    GatedCopy(const QString& id, const QString& project, std::vector<QString>* runOrder, int items = 3)
        : VtCopyThread(id, project, id, VT_THREAD_RECORDING_COPY), m_runOrder(runOrder) {
        // Sets the base copy's item count and finishing message; a count of 0 is tried in the
        // progress-bar test.
        m_itemCount = items;
        m_finishedMessage = "Finished copying " + id;
    }
    void release() { m_gate.release(); }

protected:
    // Records its start, then polls the gate every 5 ms. The loop ends when the test releases it
    // or when m_keepRunning turns false, so a cancelled copy ends without a release.
    void run() override {
        m_runOrder->push_back(m_id);
        while (m_keepRunning && !m_gate.tryAcquire(1, 5)) {
        }
        emit finished(m_id);
    }

private:
    std::vector<QString>* m_runOrder;
    QSemaphore m_gate;
};

ThreadQueueManager* queue() {
    return ThreadQueueManager::getInstance();
}
ThreadQueueWidget* window() {
    return ThreadQueueManager::widget;
}

QString tooltip() {
    return VtApplication::orvantaTaskBarIcon->toolTip();
}
QString tooltipFor(int running, int queued) {
    return QString("%1 operations running\n%2 operations queued").arg(running).arg(queued);
}

// qWait handles events while it sleeps. This gives up after 500 × 5 ms = 2.5 s and returns whether
// at least n copies have started.
bool waitForRunning(const std::vector<QString>& order, size_t n) {
    for (int i = 0; i < 500 && order.size() < n; ++i)
        QTest::qWait(5);
    return order.size() >= n;
}

// Lets the queue work off everything that is left, so the next test starts from an empty queue.
void drain(std::initializer_list<GatedCopy*> threads) {
    for (GatedCopy* t : threads)
        t->release();
    for (int i = 0; i < 1000 && queue()->getNumTasks() > 0; ++i)
        QTest::qWait(5);
    ASSERT_EQ(queue()->getNumTasks(), 0);
}

} // namespace

TEST(CopyQueue, RunsImportsOneAtATimeInOrder) {
    std::vector<QString> order;
    auto* a = new GatedCopy("/rec/A", "/proj", &order);
    auto* b = new GatedCopy("/rec/B", "/proj", &order);
    auto* c = new GatedCopy("/rec/C", "/proj", &order);
    queue()->addThread(a, "Waiting to Copy /rec/A");
    queue()->addThread(b, "Waiting to Copy /rec/B");
    queue()->addThread(c, "Waiting to Copy /rec/C");
    EXPECT_EQ(window()->rowCount(), 3);
    EXPECT_EQ(window()->item("/rec/B")->label()->text(), "Waiting to Copy /rec/B");
    queue()->startQueue();

    ASSERT_TRUE(waitForRunning(order, 1));
    // One copy running and two waiting before anything is released.
    EXPECT_EQ(tooltip(), tooltipFor(1, 2));
    EXPECT_TRUE(queue()->isImporting("/proj"));
    EXPECT_FALSE(queue()->isImporting("/other"));
    // Gives a wrongly started second copy 30 ms to show up in the run order.
    QTest::qWait(30);
    EXPECT_EQ(order.size(), 1u) << "a second copy started while the first runs";

    QSignalSpy finished(queue(), &ThreadQueueManager::finished);
    a->release();
    ASSERT_TRUE(waitForRunning(order, 2));
    ASSERT_GE(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toString(), "/rec/A");
    // A finished copy's row is removed, leaving the two still queued.
    EXPECT_EQ(window()->rowCount(), 2);
    b->release();
    ASSERT_TRUE(waitForRunning(order, 3));
    c->release();
    // Every copy has already been released, so there is nothing left to release here.
    drain({});
    EXPECT_EQ(order, (std::vector<QString>{"/rec/A", "/rec/B", "/rec/C"}));
    EXPECT_EQ(tooltip(), tooltipFor(0, 0));
    // The window hides once the queue is empty.
    EXPECT_FALSE(window()->isVisible());
}

TEST(CopyQueue, CancellingAQueuedRowRemovesItAndItNeverRuns) {
    std::vector<QString> order;
    auto* a = new GatedCopy("/rec/D", "/proj", &order);
    auto* b = new GatedCopy("/rec/E", "/proj", &order);
    auto* c = new GatedCopy("/rec/F", "/proj", &order);
    for (GatedCopy* t : {a, b, c})
        queue()->addThread(t, "Waiting to Copy " + t->id());
    queue()->startQueue();
    ASSERT_TRUE(waitForRunning(order, 1));
    const int heightBefore = window()->maximumHeight();

    window()->item("/rec/E")->cancelPressed();
    EXPECT_EQ(window()->item("/rec/E"), nullptr);
    EXPECT_EQ(window()->rowCount(), 2);
    // Removing a row shrinks the window's maximum height.
    EXPECT_LT(window()->maximumHeight(), heightBefore);
    EXPECT_EQ(tooltip(), tooltipFor(1, 1));

    a->release();
    ASSERT_TRUE(waitForRunning(order, 2));
    EXPECT_EQ(order[1], "/rec/F");
    drain({c});
    EXPECT_EQ(order.size(), 2u);
    // The cancelled copy was never started, and only the copy still waiting is F.
    EXPECT_FALSE(b->isRunning());
    EXPECT_FALSE(queue()->isImporting("/proj")) << "only a cancelled copy is left for the project";
}

TEST(CopyQueue, CancellingTheRunningRowGreysItUntilItEndsThenTheNextStarts) {
    std::vector<QString> order;
    auto* a = new GatedCopy("/rec/G", "/proj2", &order);
    auto* b = new GatedCopy("/rec/H", "/proj2", &order);
    queue()->addThread(a, "Waiting to Copy /rec/G");
    queue()->addThread(b, "Waiting to Copy /rec/H");
    queue()->startQueue();
    ASSERT_TRUE(waitForRunning(order, 1));

    QSignalSpy finished(queue(), &ThreadQueueManager::finished);
    ThreadQueueItem* row = window()->item("/rec/G");
    // G is never released, so its loop can end only through cancellation. H starting below proves
    // that happened.
    row->cancelPressed();
    // The row stays, greyed, until the thread has ended.
    ASSERT_NE(window()->item("/rec/G"), nullptr);
    EXPECT_FALSE(row->label()->isEnabled());
    EXPECT_FALSE(row->progressBar()->isEnabled());
    EXPECT_TRUE(row->progressBar()->invertedAppearance());

    ASSERT_TRUE(waitForRunning(order, 2));
    EXPECT_EQ(order[1], "/rec/H");
    EXPECT_EQ(window()->item("/rec/G"), nullptr);
    EXPECT_EQ(finished[0][0].toString(), "/rec/G");
    drain({b});
}

TEST(CopyQueue, ProjectCloseCancelsOnlyThatProjectsImportsQueuedFirst) {
    std::vector<QString> order;
    auto* a = new GatedCopy("/rec/I", "/projX", &order);
    auto* b = new GatedCopy("/rec/J", "/projX", &order);
    auto* c = new GatedCopy("/rec/K", "/projY", &order);
    for (GatedCopy* t : {a, b, c})
        queue()->addThread(t, "Waiting to Copy " + t->id());
    queue()->startQueue();
    ASSERT_TRUE(waitForRunning(order, 1));

    queue()->cancelImportThreads("/projX");
    EXPECT_EQ(window()->item("/rec/J"), nullptr);
    ASSERT_NE(window()->item("/rec/I"), nullptr);
    EXPECT_FALSE(window()->item("/rec/I")->label()->isEnabled());
    EXPECT_TRUE(window()->item("/rec/K")->label()->isEnabled());
    EXPECT_FALSE(queue()->isImporting("/projX"));
    EXPECT_TRUE(queue()->isImporting("/projY"));

    ASSERT_TRUE(waitForRunning(order, 2));
    EXPECT_EQ(order[1], "/rec/K");
    drain({c});
}

TEST(CopyQueue, SameFolderIsNotQueuedTwiceAndUnknownIdsAreIgnored) {
    std::vector<QString> order;
    auto* a = new GatedCopy("/rec/L", "/proj", &order);
    auto* twin = new GatedCopy("/rec/L", "/proj", &order);
    QSignalSpy twinGone(twin, &QObject::destroyed);
    queue()->addThread(a, "Waiting to Copy /rec/L");
    queue()->addThread(twin, "Waiting to Copy /rec/L");
    // Adding a second copy of an already queued folder deletes it during the call, leaving one
    // row.
    EXPECT_EQ(twinGone.size(), 1);
    EXPECT_EQ(window()->rowCount(), 1);
    EXPECT_EQ(queue()->getThread("/never/added"), nullptr);
    // A progress update for an unknown id neither adds a row nor fails.
    window()->updateProgress("/never/added", 5);
    EXPECT_EQ(window()->rowCount(), 1);
    queue()->startQueue();
    ASSERT_TRUE(waitForRunning(order, 1));
    drain({a});
}

TEST(CopyQueueWindow, EmptyItemCountGivesAnEmptyBar) {
    std::vector<QString> order;
    auto* a = new GatedCopy("/rec/M", "/proj", &order, 0);
    queue()->addThread(a, "Waiting to Copy /rec/M");
    // With zero items the bar still gets a maximum of 1, so it shows empty rather than
    // QProgressBar's busy look for a 0..0 range.
    EXPECT_EQ(window()->item("/rec/M")->progressBar()->maximum(), 1);
    EXPECT_EQ(window()->item("/rec/M")->progressBar()->value(), 0);
    queue()->startQueue();
    ASSERT_TRUE(waitForRunning(order, 1));
    drain({a});
}

TEST(CopyQueue, LongRowTextKeepsBothEnds) {
    ThreadQueueItem row("/rec/long", nullptr);
    const QString text = "Waiting to Copy /home/user/" + QString(60, 'x') + "/Orvanta Demo/receiver-data/MT01";
    // Long text is shortened in the middle, keeping its start and end within the label's width.
    // The full text goes to the tooltip.
    row.updateProgressText(text);
    const QString shown = row.label()->text();
    EXPECT_TRUE(shown.startsWith("Waiting to Copy")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("MT01")) << shown.toStdString();
    EXPECT_LE(row.label()->fontMetrics().horizontalAdvance(shown), row.label()->width());
    EXPECT_EQ(row.label()->toolTip(), text);
}
