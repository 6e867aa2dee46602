/*
 * Keeps the copy-queue window's rows in a map keyed by thread identifier. addThread creates a row
 * and places it in the grid. The update slots forward progress to the matching row and ignore
 * unknown identifiers. cancel and finish remove rows and re-emit the identifier. A row that has
 * started stays until finish, while an unstarted row goes at cancel.
 */
#include "core/ThreadQueueWidget.h"

#include "core/ThreadQueueItem.h"
#include "core/VtThread.h"

#include <QGridLayout>
#include <QLabel>

ThreadQueueWidget::ThreadQueueWidget(QWidget* parent) : QDialog(parent), m_layout(new QGridLayout(this)) {
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setHorizontalSpacing(6);
    m_layout->setVerticalSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

ThreadQueueWidget::~ThreadQueueWidget() {
    // Rows still in the map are deleted here; rows removed earlier were already handed to
    // deleteLater.
    qDeleteAll(m_items);
}

void ThreadQueueWidget::addThread(VtThread* thread) {
    auto* row = new ThreadQueueItem(thread->id(), this);
    // An item count of 0 becomes a maximum of 1, so the bar shows empty instead of busy.
    row->setMax(thread->itemCount() > 0 ? thread->itemCount() : 1);
    connect(row, qOverload<QString>(&ThreadQueueItem::cancel), this, &ThreadQueueWidget::cancel);
    row->addItem(m_layout);
    m_items.insert(thread->id(), row);
    resizeDialog();
}

void ThreadQueueWidget::resizeDialog() {
    if (!m_items.isEmpty()) {
        // The height is measured from the first row's label; for example, 3 rows of 20 px cap the
        // window at 60 px. When the map is empty, the last measured height is kept, which is 0
        // before any row.
        m_rowHeight = m_items.first()->label()->height();
        setMaximumHeight(m_rowHeight * m_items.size());
    } else {
        setMaximumHeight(m_rowHeight);
    }
}

void ThreadQueueWidget::cancelAllCopyTasks(QStringList ids) {
    for (const QString& id : ids) {
        ThreadQueueItem* row = m_items.value(id, nullptr);
        if (row && !row->isStarted())
            row->cancelPressed();
    }
    // Cancelling an unstarted row removes it from the map synchronously, so this pass reaches only
    // the rows still present, which are the started ones.
    for (const QString& id : ids) {
        ThreadQueueItem* row = m_items.value(id, nullptr);
        if (row)
            row->cancelPressed();
    }
}

void ThreadQueueWidget::updateProgress(QString itemID, int progress) {
    if (ThreadQueueItem* row = m_items.value(itemID, nullptr))
        row->updateProgress(progress);
}

void ThreadQueueWidget::updateProgressText(QString itemID, QString progressText) {
    if (ThreadQueueItem* row = m_items.value(itemID, nullptr))
        row->updateProgressText(progressText);
}

void ThreadQueueWidget::updateRange(QString itemID, int range) {
    if (ThreadQueueItem* row = m_items.value(itemID, nullptr))
        row->updateRange(range);
}

void ThreadQueueWidget::started(QString itemID) {
    if (ThreadQueueItem* row = m_items.value(itemID, nullptr))
        row->setStarted();
}

void ThreadQueueWidget::cancel(QString itemID) {
    ThreadQueueItem* row = m_items.value(itemID, nullptr);
    if (row) {
        row->cancel();
        if (!row->isStarted()) {
            // The row's own button may be the caller: hide now, delete once its click is over.
            m_items.remove(itemID);
            row->hide();
            row->deleteLater();
            resizeDialog();
        }
    }
    // Emitted even when no row matches, so the thread is still told to cancel.
    emit cancelled(itemID);
}

void ThreadQueueWidget::finish(QString itemID) {
    // take removes the row from the map before it is hidden, so the resize below already counts
    // without it.
    if (ThreadQueueItem* row = m_items.take(itemID)) {
        row->hide();
        row->deleteLater();
    }
    resizeDialog();
    emit finished(itemID);
}
