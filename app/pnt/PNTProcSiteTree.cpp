/*
 * Lists processed noise-test sites as top-level rows of a sortable tree, one PNTSiteTreeItem per
 * site. Each row is indexed by site uuid in m_entries, so the tab's uuid-based calls for status,
 * name, progress, deletion and selection reach the right row. The uuid also sits in the Name
 * column's UserRole data. That is how current-item changes and context-menu picks turn back into
 * signals that carry the uuid. The Progress column's UserRole holds the 0–100 progress, which
 * decides the menu's actions. Columns are refitted at construction, on the first show and after
 * each added site.
 */
#include "pnt/PNTProcSiteTree.h"

#include "pnt/PNTSiteTreeItem.h"
#include "sites/PNTProcessSite.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>

PNTProcSiteTree::PNTProcSiteTree(QWidget* parent) : QTreeWidget(parent) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSortingEnabled(true);
    setColumnCount(PNTSiteTreeItem::ColumnCount);
    setHeaderLabels({tr("Site Name"), tr("Status"), tr("Start Date (GPS)"), tr("End Date (GPS)"),
                     tr("Date Processed (UTC)"), tr("Cal"), tr("Duration"), tr("Progress")});
    // currentItemChanged, not a selection change, drives itemSelectionRequested. setSiteSelected
    // blocks signals by default, so a selection the tab makes does not echo back to it.
    connect(this, &QTreeWidget::currentItemChanged, this, &PNTProcSiteTree::notifySelection);
    connect(this, &QWidget::customContextMenuRequested, this, &PNTProcSiteTree::customContextMenu);
    // Before any site is listed the columns are as wide as their headers, not a default width
    // that cuts the longer ones.
    fitColumns();
}

void PNTProcSiteTree::fitColumns() {
    for (int c = 0; c < PNTSiteTreeItem::ColumnCount; ++c)
        resizeColumnToContents(c);
}

void PNTProcSiteTree::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    // Measured again once the style's fonts apply.
    if (!m_fittedOnShow) {
        m_fittedOnShow = true;
        fitColumns();
    }
}

// A null site adds nothing. A second site with the same uuid replaces the map entry, so the older
// row can no longer be reached by uuid.
void PNTProcSiteTree::addSite(const QSharedPointer<PNTProcessSite>& site, bool isExisting) {
    if (!site)
        return;
    auto* item = new PNTSiteTreeItem(this);
    m_entries.insert(site->getUuid(), item);
    addTopLevelItem(item);
    // Built after addTopLevelItem because building may set a progress-bar item widget, and that
    // needs the item to be in the tree already.
    item->buildSiteEntry(site, isExisting);
    fitColumns();
}

// Reads the uuid from the first selected row's Name UserRole; empty when nothing is selected.
QString PNTProcSiteTree::getSelectedSite() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(PNTSiteTreeItem::Name, Qt::UserRole).toString();
}

// -1 for an unknown uuid, otherwise the stored progress, which is 100 once the site has finished.
int PNTProcSiteTree::getSiteProgress(const QString& uuid) const {
    const PNTSiteTreeItem* item = m_entries.value(uuid);
    return item ? item->data(PNTSiteTreeItem::Progress, Qt::UserRole).toInt() : -1;
}

int PNTProcSiteTree::getSelectedSiteProgress() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(PNTSiteTreeItem::Progress, Qt::UserRole).toInt();
}

void PNTProcSiteTree::deleteSite(const QString& uuid) {
    PNTSiteTreeItem* item = m_entries.value(uuid);
    if (!item)
        return;
    // With signals blocked, removing the row and clearing the current index emit no
    // currentItemChanged, so no selection request for a neighbouring row reaches the tab while it
    // is clearing.
    const QSignalBlocker blocker(this);
    m_entries.remove(uuid);
    // takeTopLevelItem detaches the row from the tree, which then no longer owns it, so it is
    // deleted here.
    delete takeTopLevelItem(indexOfTopLevelItem(item));
    setCurrentIndex(QModelIndex());
}

void PNTProcSiteTree::setSiteStatus(const QString& uuid, ItemStatus status) {
    if (PNTSiteTreeItem* item = m_entries.value(uuid))
        item->setStatus(status);
}

void PNTProcSiteTree::setSiteName(const QString& uuid, const QString& name) {
    if (PNTSiteTreeItem* item = m_entries.value(uuid))
        item->setName(name);
}

// With block true the change emits no itemSelectionRequested. Signals are unblocked afterwards
// either way. An unknown uuid leaves nothing selected.
void PNTProcSiteTree::setSiteSelected(QString uuid, bool block) {
    if (block)
        blockSignals(true);
    clearSelection();
    if (PNTSiteTreeItem* item = m_entries.value(uuid)) {
        item->setSelected(true);
        setCurrentItem(item);
    }
    blockSignals(false);
}

void PNTProcSiteTree::setNoSelection() {
    clearSelection();
    setCurrentIndex(QModelIndex());
}

void PNTProcSiteTree::progressUpdated(QString uuid, int progress) {
    if (PNTSiteTreeItem* item = m_entries.value(uuid))
        item->progressUpdated(progress);
}

// Fires only for a real change to a non-null item, so clearing the current item sends nothing.
void PNTProcSiteTree::notifySelection(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (current && current != previous)
        emit itemSelectionRequested(current->data(PNTSiteTreeItem::Name, Qt::UserRole).toString());
}

// Progress 100 marks a finished site, which gets delete, info and CSV export. Any other value,
// including the -1 of an unknown entry, offers only cancelling.
void PNTProcSiteTree::fillMenu(QMenu* menu, const QString& uuid, int progress) {
    if (progress == 100) {
        menu->addAction(QIcon(QStringLiteral(":icons/fugue/cross-circle.png")), tr("Delete Site"), this,
                        [this, uuid] { emit itemDeleteRequested(uuid); });
        menu->addAction(QIcon(QStringLiteral(":/icons/fugue/eye.png")), tr("Site Info"), this,
                        [this, uuid] { emit itemViewSiteInfoRequested(uuid); });
        menu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-table.png")), tr("Save CSV"), this,
                        [this] { emit itemSaveCSVRequested(); });
    } else {
        menu->addAction(QIcon(QStringLiteral(":icons/fugue/cross-circle.png")), tr("Cancel Process"), this,
                        [this, uuid] { emit itemCancelProcessRequested(uuid); });
    }
}

// Clicks on empty space open nothing. The menu acts on the current item and opens at the cursor's
// screen position.
void PNTProcSiteTree::customContextMenu(QPoint pos) {
    if (!itemAt(pos))
        return;
    QTreeWidgetItem* current = currentItem();
    if (!current)
        return;
    QMenu menu(this);
    fillMenu(&menu, current->data(PNTSiteTreeItem::Name, Qt::UserRole).toString(),
             current->data(PNTSiteTreeItem::Progress, Qt::UserRole).toInt());
    menu.exec(QCursor::pos());
}
