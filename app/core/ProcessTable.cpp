/*
 * Shows the processing queue as a single-selection, read-only table whose rows carry the job's
 * process id as data of the site-name cell. Every update slot finds its row by a linear search for
 * that id and does nothing when the id is unknown. The progress column holds a QProgressBar cell
 * widget instead of text. A right click offers Remove, which only emits stopProcessing; the row
 * itself goes when removeProcess is called.
 */
#include "core/ProcessTable.h"

#include "common/VeltropUtil.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>

ProcessTable::ProcessTable(QWidget* parent) : QTableWidget(parent), m_removeAction(new QAction(this)) {
    m_removeAction->setAutoRepeat(false);
    // The action lives as long as the table and is reused by each menu shown.
    connect(m_removeAction, &QAction::triggered, this, &ProcessTable::onTrigger);

    setColumnCount(ColumnCount);
    // The trailing blanks widen the columns that the contents would make too narrow.
    setHorizontalHeaderLabels({"Processed Site Name      ", "Reference", "Status              ", "Progress",
                               "Elapsed Time", "Estimated Remaining Time"});
    resizeColumnsToContents();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setShowGrid(false);
    verticalHeader()->hide();

    connect(this, &QWidget::customContextMenuRequested, this, &ProcessTable::showMenu);
    connect(this, &QTableWidget::currentItemChanged, this,
            [this](QTableWidgetItem* current, QTableWidgetItem*) { itemChanged(current); });
}

QString ProcessTable::statusText(ProcessStatus status) {
    switch (status) {
    case PROCESS_INITIALIZING:
        return "Initializing";
    case PROCESS_QUEUED:
        return "Queued";
    case PROCESS_PROCESSING:
        return "Processing";
    case PROCESS_DONE:
        return "Done";
    case PROCESS_DONE_PARTIALLY:
        return "Done Partially";
    case PROCESS_ERROR:
        return "Error (aborted)";
    case PROCESS_CANCELLED:
        return "Cancelled";
    case PROCESS_CANCELING:
        return "Canceling";
    case PROCESS_RUNNING_ROBUST:
        return "Running Robust";
    }
    // Values outside the enum, such as 8, fall through to this text.
    return "Unknown status";
}

void ProcessTable::addRow(QString processID, QString siteName, QString reference, QString status,
                          QString elapsed, QString remaining) {
    const int row = rowCount();
    insertRow(row);
    auto* name = new QTableWidgetItem(siteName);
    // The id is stored only here, so rowOf and both signals read it from column 0 of the row.
    name->setData(ProcessIdRole, processID);
    auto* statusItem = new QTableWidgetItem(status);
    auto* elapsedItem = new QTableWidgetItem(elapsed);
    auto* remainingItem = new QTableWidgetItem(remaining);
    elapsedItem->setTextAlignment(Qt::AlignCenter);
    remainingItem->setTextAlignment(Qt::AlignCenter);
    for (QTableWidgetItem* item : {name, statusItem, elapsedItem})
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setItem(row, SiteName, name);
    setItem(row, Reference, new QTableWidgetItem(reference));
    setItem(row, Status, statusItem);
    setItem(row, Progress, new QTableWidgetItem());
    auto* bar = new QProgressBar();
    bar->reset(); // no progress yet
    setCellWidget(row, Progress, bar);
    setItem(row, ElapsedTime, elapsedItem);
    setItem(row, RemainingTime, remainingItem);
    // Columns are resized again for each new row so that its texts fit.
    resizeColumnsToContents();
}

int ProcessTable::rowOf(const QString& processID) const {
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* name = item(row, SiteName);
        // A row without a name item cannot match, and when ids repeat the first match wins.
        if (name && name->data(ProcessIdRole).toString() == processID)
            return row;
    }
    return -1;
}

QTableWidgetItem* ProcessTable::getItem(QString processID, int column) {
    const int row = rowOf(processID);
    return row < 0 ? nullptr : item(row, column);
}

void ProcessTable::updateSiteName(QString processID, QString name) {
    if (QTableWidgetItem* cell = getItem(processID, SiteName))
        cell->setText(name);
}

void ProcessTable::updateStatus(QString processID, ProcessStatus status) {
    QTableWidgetItem* cell = getItem(processID, Status);
    if (!cell)
        return;
    cell->setText(statusText(status));
    // A finished job fills the bar, and a job being cancelled empties it.
    if (status == PROCESS_DONE || status == PROCESS_DONE_PARTIALLY)
        updateProgress(processID, 100);
    else if (status == PROCESS_CANCELING)
        updateProgress(processID, -1);
}

void ProcessTable::updateProgress(QString processID, int progress) {
    const int row = rowOf(processID);
    if (row < 0)
        return;
    auto* bar = qobject_cast<QProgressBar*>(cellWidget(row, Progress));
    if (!bar)
        return;
    // A negative value empties the bar (setValue would ignore it).
    if (progress < 0)
        bar->reset();
    else
        bar->setValue(progress);
}

void ProcessTable::updateElapsedTime(QString processID, int elapsed) {
    QTableWidgetItem* cell = getItem(processID, ElapsedTime);
    if (!cell)
        return;
    // 0 leaves the cell blank, a negative value means no time has been counted yet, and positive
    // seconds are formatted by getDurationStr.
    if (elapsed < 0)
        cell->setText("Estimating...");
    else if (elapsed == 0)
        cell->setText(QString());
    else
        cell->setText(VeltropUtil::getDurationStr(elapsed, false));
}

void ProcessTable::updateRemainingTime(QString processID, int time) {
    QTableWidgetItem* cell = getItem(processID, RemainingTime);
    if (!cell)
        return;
    // The task sends -2 during the robust stage, where no estimate is made, and -1 while at most 5
    // % is done.
    if (time == -2)
        cell->setText(QString());
    else if (time == -1)
        cell->setText("Estimating");
    else if (time == 0)
        cell->setText("0s"); // nothing left: the finished row says so instead of going blank
    else
        cell->setText(VeltropUtil::getDurationStr(time, false));
}

void ProcessTable::showMenu(QPoint p) {
    // The menu opens at the cursor, so the requested point is unused; without a selection no menu
    // appears.
    Q_UNUSED(p)
    if (selectedItems().isEmpty())
        return;
    m_removeAction->setText("Remove");
    QMenu menu;
    menu.addAction(m_removeAction);
    menu.exec(QCursor::pos());
}

void ProcessTable::onTrigger() {
    const QList<QTableWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    // Selection is by row, so the first selected item's row is the job; the row stays until
    // removeProcess is called.
    const QTableWidgetItem* name = item(selected.first()->row(), SiteName);
    if (name)
        emit stopProcessing(name->data(ProcessIdRole).toString());
}

void ProcessTable::removeProcess(QString processID) {
    const int row = rowOf(processID);
    if (row >= 0)
        removeRow(row);
}

void ProcessTable::itemChanged(QTableWidgetItem* newItem) {
    // The current item is null when there is none, for example once every row is removed; no
    // signal is sent then.
    if (!newItem)
        return;
    const QTableWidgetItem* name = item(newItem->row(), SiteName);
    if (name)
        emit currentProcessChanged(name->data(ProcessIdRole).toString());
}
