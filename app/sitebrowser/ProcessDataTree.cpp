/*
 * A tree view over the technique proxy that turns row selections into workbench fingerprints and
 * back. It also turns context-menu and double-click actions into signals for the tab or into edits
 * of the group model. initialize must be called with the group model, the source model and the
 * proxy before most methods do anything; until then they return early on the null pointers. A user
 * selection goes through selectionChanged, which reports at once and then sets m_guard for about
 * 10 ms. guardCleared afterwards reports any drift from m_reported, and for a single TDEM site the
 * workbench row is also selected. The programmatic selection methods block the view's own signals,
 * so the tab is not told of changes it asked for.
 */
#include "sitebrowser/ProcessDataTree.h"

#include "filters/GroupCreationInputDialog.h"
#include "filters/GroupData.h"
#include "filters/ProcessGroupModel.h"
#include "sitebrowser/MTProcessSiteNode.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/StackedSiteNode.h"

#include <QCursor>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTimer>
#include <QtDebug>

namespace {
// A replacement of the name prompt (tests); empty: the "Create group" dialog.
ProcessDataTree::GroupNamePrompt& promptOverride() {
    // A function-local static shared by every tree. An empty std::function tests false, so the
    // dialog is used until setGroupNamePrompt installs a replacement.
    static ProcessDataTree::GroupNamePrompt prompt;
    return prompt;
}

bool askGroupName(QWidget* parent, QString& name) {
    if (promptOverride())
        return promptOverride()(parent, name);
    GroupCreationInputDialog dialog(parent);
    // A rejected dialog leaves name untouched and counts as a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.textValue();
    return true;
}

// Only the three site types count; root and JEX rows are neither site nor workbench rows here.
bool isSiteRow(int type) {
    return type == MTSiteNodeType || type == CSAMTSiteNodeType || type == TDEMSiteNodeType;
}
bool isWorkbenchRow(int type) {
    return type == MTWorkbenchNodeType || type == CSAMTWorkbenchNodeType || type == TDEMWorkbenchNodeType;
}

// The fingerprints of `from` missing from `in`, in order.
QList<SiteFingerprint> missingFrom(const QList<SiteFingerprint>& from, const QList<SiteFingerprint>& in) {
    QList<SiteFingerprint> out;
    // Each item costs a linear contains, so the work is the product of the two lengths; repeats
    // inside from are kept.
    for (const SiteFingerprint& f : from)
        if (!in.contains(f))
            out.append(f);
    return out;
}
} // namespace

void ProcessDataTree::setGroupNamePrompt(GroupNamePrompt prompt) {
    promptOverride() = std::move(prompt);
}

ProcessDataTree::ProcessDataTree(QWidget* parent) : QTreeView(parent) {
    setAnimated(true);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Double clicks do not toggle expansion; mouseDoubleClickEvent turns them into edit requests
    // instead.
    setExpandsOnDoubleClick(false);
    // The signal and the slot share a name; the slot builds and runs the menu for the row under
    // the click.
    connect(this, &QWidget::customContextMenuRequested, this, &ProcessDataTree::customContextMenuRequested);
}

void ProcessDataTree::initialize(ProcessGroupModel* groupModel, ProcessDataModel* dataModel,
                                 ProcessDataProxyModel* proxy) {
    m_groups = groupModel;
    m_data = dataModel;
    m_proxy = proxy;
    setModel(proxy);
    QItemSelectionModel* old = selectionModel();
    // setModel made a fresh selection model. It is replaced by one parented to the view, and the
    // old one is deleted by hand, since replacing a selection model does not delete it.
    setSelectionModel(new QItemSelectionModel(proxy, this));
    delete old;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    resizeColumnsToContents();
    // Four view columns get 10 pixels beyond their content width; these are proxy column numbers,
    // counted after the proxy has hidden columns.
    for (int c : {15, 13, 14, 16})
        setColumnWidth(c, columnWidth(c) + 10);
    setSortingEnabled(true);
    // Sorting starts ascending on the first column, then every row is expanded so workbenches show
    // under their sites.
    sortByColumn(0, Qt::AscendingOrder);
    expandAll();
}

void ProcessDataTree::resizeColumnsToContents() {
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c)
        resizeColumnToContents(c);
}

QModelIndex ProcessDataTree::sourceSiteRow(const QModelIndex& sourceIndex) const {
    const QModelIndex first = sourceIndex.sibling(sourceIndex.row(), 0);
    // A workbench row is a child of its site, so its parent is the site row; any other row maps to
    // its own column 0.
    return isWorkbenchRow(first.data(NodeTypeRole).toInt()) ? first.parent() : first;
}

SiteFingerprint ProcessDataTree::fingerprintOf(const QModelIndex& proxyIndex) const {
    if (!m_proxy)
        return {};
    // Column 0 of the source row is read, so every cell of a row gives the same fingerprint.
    const QModelIndex source = m_proxy->mapToSource(proxyIndex);
    const QModelIndex first = source.sibling(source.row(), 0);
    const int type = first.data(NodeTypeRole).toInt();
    // A site row stands for its current workbench. E.g. site key "A" with active workbench 3 gives
    // {"A", 3}, the same as a click on that workbench row.
    if (isSiteRow(type))
        return {first.data(Qt::UserRole).toString(), first.data(ActiveWorkbenchRole).toUInt()};
    if (isWorkbenchRow(type))
        return {first.parent().data(Qt::UserRole).toString(), first.data(Qt::UserRole).toUInt()};
    // Root and JEX rows end here with an empty fingerprint.
    qWarning() << "Trying to populate selection from unknown type of node";
    return {};
}

QList<SiteFingerprint> ProcessDataTree::fingerprintsOf(const QModelIndexList& indexes) const {
    QList<SiteFingerprint> list;
    for (const QModelIndex& index : indexes) {
        const SiteFingerprint f = fingerprintOf(index);
        // Keeps first-seen order and drops repeats, so the many cells of one row, or a site with
        // its active workbench, count once.
        if (!list.contains(f))
            list.append(f);
    }
    return list;
}

QList<SiteFingerprint> ProcessDataTree::selectedFingerprints() const {
    return selectionModel() ? fingerprintsOf(selectionModel()->selectedIndexes()) : QList<SiteFingerprint>();
}

void ProcessDataTree::reportSelection(const QList<SiteFingerprint>& selected, const QList<SiteFingerprint>& deselected) {
    emit sitesSelectionChanged(selected, deselected);
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    // m_sameData holds only when some row is selected and each selected row gives the first row's
    // fingerprint. A TDEM site with its active workbench is one dataset; two sites are not. It
    // gates the whole context menu.
    bool same = !rows.isEmpty();
    if (same) {
        const SiteFingerprint first = fingerprintOf(rows.first());
        for (const QModelIndex& row : rows)
            same = same && fingerprintOf(row) == first;
    }
    m_sameData = same;
    emit validSelection(same);
    // Stored after the emits, as the base against which guardCleared measures later changes.
    m_reported = selectedFingerprints();
}

void ProcessDataTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // Changes that arrive while the guard is set skip both base handling and reporting;
    // guardCleared repaints and reports their net effect afterwards.
    if (m_guard)
        return;
    QTreeView::selectionChanged(selected, deselected);
    m_guard = true;
    // Only the newly selected fingerprints are sent as selected, not the whole selection.
    const QList<SiteFingerprint> now = fingerprintsOf(selected.indexes());
    // A click on a row of the data already chosen (a TDEM site's row or its workbench's, which
    // are chosen as a pair) drops the other row of the pair but leaves the same data chosen.
    QList<SiteFingerprint> gone = fingerprintsOf(deselected.indexes());
    const QModelIndex clicked = currentIndex();
    if (clicked.isValid() && selectionModel()->isSelected(clicked))
        gone.removeAll(fingerprintOf(clicked));
    reportSelection(now, gone);
    // The guard drops after 10 ms on the event loop. The lambda holds its own copy of the list,
    // and with the view as context the call is dropped if the view goes first.
    QTimer::singleShot(10, this, [this, now] {
        guardCleared();
        // Only a selection of exactly one fingerprint whose site is a TDEM site pulls in its
        // workbench row. Select is used, so the site row stays selected.
        if (!m_data || now.size() != 1)
            return;
        const QModelIndex site = m_data->indexOfSite(now.first().siteId);
        if (site.isValid() && site.data(NodeTypeRole).toInt() == TDEMSiteNodeType) {
            const QModelIndex wb = m_proxy->mapFromSource(m_data->indexOfWorkbench(now.first()));
            if (wb.isValid()) {
                // Silences the view's own signals, such as sitesSelectionChanged, while the
                // workbench row is added. The earlier blocking state is then restored rather than
                // cleared.
                const bool blocked = blockSignals(true);
                selectionModel()->setCurrentIndex(wb, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                blockSignals(blocked);
            }
        }
    });
}

void ProcessDataTree::guardCleared() {
    m_guard = false;
    if (!selectionModel())
        return;
    // The repaint stands in for the base selectionChanged call skipped while guarded.
    viewport()->update();
    // A change that came while the guard was set is told now, so the tab keeps the view's selection.
    const QList<SiteFingerprint> now = selectedFingerprints();
    if (now == m_reported)
        return;
    // Only the differences are sent: e.g. reported [A,B] and now [B,C] give selected [C] and
    // deselected [A].
    reportSelection(missingFrom(now, m_reported), missingFrom(m_reported, now));
}

bool ProcessDataTree::isSelected(const SiteFingerprint& fingerprint) const {
    if (!m_data || !m_proxy)
        return false;
    // Tests the fingerprint's workbench row only; a selected site row alone does not count.
    const QModelIndex index = m_proxy->mapFromSource(m_data->indexOfWorkbench(fingerprint));
    return index.isValid() && selectionModel()->isSelected(index);
}

void ProcessDataTree::setSiteOpen(const QString& siteId, bool open) {
    // The flag goes on the source site row; while it is set, buildContextMenu disables every entry
    // but the group ones.
    if (m_data)
        m_data->setData(m_data->indexOfSite(siteId), open, SiteOpenRole);
}

void ProcessDataTree::setSiteSelected(SiteFingerprint fingerprint, bool select) {
    if (!m_data || !m_proxy)
        return;
    const QModelIndex index = m_proxy->mapFromSource(m_data->indexOfSite(fingerprint.siteId));
    if (!index.isValid())
        return;
    const bool blocked = blockSignals(true);
    // Selecting also moves the current index, which requestHandler reads; deselecting leaves the
    // current index where it was.
    if (select)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    else
        selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    blockSignals(blocked);
}

void ProcessDataTree::setWorkbenchSelected(SiteFingerprint fingerprint, bool select) {
    if (!m_data || !m_proxy)
        return;
    const QModelIndex index = m_proxy->mapFromSource(m_data->indexOfWorkbench(fingerprint));
    if (!index.isValid())
        return;
    const bool blocked = blockSignals(true);
    // Both ways move the current index to the workbench row.
    selectionModel()->setCurrentIndex(index, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                 QItemSelectionModel::Rows);
    blockSignals(blocked);
}

bool ProcessDataTree::containsSelected(SiteFingerprint fingerprint) const {
    if (!m_data || !m_proxy)
        return false;
    const QModelIndex site = m_proxy->mapFromSource(m_data->indexOfSite(fingerprint.siteId));
    if (!site.isValid())
        return false;
    if (selectionModel()->isSelected(site))
        return true;
    // Looks one level down only, at column 0 of each workbench row shown under the site.
    for (int r = 0; r < m_proxy->rowCount(site); ++r)
        if (selectionModel()->isSelected(m_proxy->index(r, 0, site)))
            return true;
    return false;
}

void ProcessDataTree::setNoSelection() {
    // With nothing selected, the current index is left as it is.
    if (!selectionModel() || !selectionModel()->hasSelection())
        return;
    selectionModel()->clearSelection();
    // NoUpdate clears the current index without touching the now empty selection.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

SiteFingerprint ProcessDataTree::selectFirstSite(const QString& preferredSiteId) {
    if (!m_data || !m_proxy || !selectionModel())
        return {};
    // An empty or hidden preferred site falls back to a scan of top-level rows in sorted order;
    // the loop stops at the first site row.
    QModelIndex row = preferredSiteId.isEmpty() ? QModelIndex() : m_proxy->mapFromSource(m_data->indexOfSite(preferredSiteId));
    for (int r = 0; !row.isValid() && r < m_proxy->rowCount(); ++r)
        if (isSiteRow(m_proxy->index(r, 0).data(NodeTypeRole).toInt()))
            row = m_proxy->index(r, 0);
    if (!row.isValid())
        return {};
    const bool blocked = blockSignals(true);
    // ClearAndSelect drops every other row, so this site becomes the whole selection.
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    blockSignals(blocked);
    scrollTo(row);
    // Read after selecting; for a site row this is the fingerprint of its active workbench.
    return fingerprintOf(row);
}

void ProcessDataTree::selectAllSites(bool select) {
    const bool blocked = blockSignals(true);
    // selectAll covers every shown row, workbench rows included, and the tab is not told.
    if (select)
        selectAll();
    else
        clearSelection();
    blockSignals(blocked);
    viewport()->update();
}

void ProcessDataTree::siteDataChanged(QString siteUUID) {
    if (!m_data || !m_proxy)
        return;
    const QModelIndex site = m_proxy->mapFromSource(m_data->indexOfSite(siteUUID));
    if (!site.isValid())
        return;
    // Asks for a repaint of each cell of the site row so the changed values show.
    for (int c = 0; c < m_proxy->columnCount(); ++c)
        update(site.sibling(site.row(), c));
}

void ProcessDataTree::setFilter(QVariant filter) {
    if (!m_proxy)
        return;
    m_proxy->setFilter(filter);
    // Rows that the new filter shows are expanded again, so workbenches stay visible.
    expandAll();
}

QList<SiteFingerprint> ProcessDataTree::getAvailableWbFingerprintsList(const QString& siteId) const {
    if (!m_data)
        return {};
    const QModelIndex site = m_data->indexOfSite(siteId);
    if (!site.isValid())
        return {};
    // MT sites and stacked CSAMT and TDEM sites keep their workbench lists in different node
    // classes; any other type gives an empty list.
    ProcessDataNode* node = m_data->nodeOf(site);
    if (node->type() == MTSiteNodeType)
        return static_cast<MTProcessSiteNode*>(node)->getFingerprintList();
    if (node->type() == CSAMTSiteNodeType || node->type() == TDEMSiteNodeType)
        return static_cast<StackedSiteNode*>(node)->getFingerprintList();
    return {};
}

void ProcessDataTree::requestHandler(RequestType request) {
    if (!m_proxy)
        return;
    const QModelIndex current = currentIndex();
    // Acts on the current index, not the whole selection; with no current row, each request
    // carries an empty fingerprint.
    const SiteFingerprint f = current.isValid() ? fingerprintOf(current) : SiteFingerprint();
    switch (request) {
    case SetActiveWorkbench:
        emit newActiveWbRequested(f);
        break;
    case ViewMetadata:
        emit viewMetadataRequested(f.siteId);
        break;
    case Export:
        emit exportSelected(f);
        break;
    case Edit: {
        const QModelIndex source = m_proxy->mapToSource(current);
        // An edit is dropped silently unless column 0 of the row says it is editable, the same
        // test that enables the menu entry.
        if (source.sibling(source.row(), 0).data(EditableRole).toBool())
            emit editRequested(f);
        break;
    }
    case Remove:
        emit itemDeleteRequested(f);
        break;
    case ViewCoherence:
        emit viewCoherenceRequested(f);
        break;
    }
}

void ProcessDataTree::menuExport() {
    requestHandler(Export);
}
void ProcessDataTree::menuEdit() {
    requestHandler(Edit);
}
void ProcessDataTree::menuRemoveItem() {
    requestHandler(Remove);
}

void ProcessDataTree::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // After the base handling, a double click becomes an edit request on the current row and
    // passes the same editable test.
    requestHandler(Edit);
}

void ProcessDataTree::addToGroup(int groupRow, const QString& siteId) {
    if (!m_groups)
        return;
    const QModelIndex index = m_groups->index(groupRow, 0);
    // The group's whole GroupData is read from the user role, changed and written back as one
    // value.
    GroupData group = index.data(Qt::UserRole).value<GroupData>();
    group.sites.append(siteId);
    // Adding a site that is already in the group leaves the list unchanged.
    group.sites.removeDuplicates();
    m_groups->setData(index, QVariant::fromValue(group), Qt::EditRole);
}

void ProcessDataTree::addToNewGroup(const QString& siteId) {
    QString name;
    // A cancelled prompt adds no group.
    if (!m_groups || !askGroupName(this, name))
        return;
    m_groups->insertNewData(GroupData(name, {siteId}), true);
}

QMenu* ProcessDataTree::buildContextMenu(const QModelIndex& proxyIndex) {
    if (!proxyIndex.isValid() || !m_proxy)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    const QModelIndex source = m_proxy->mapToSource(proxyIndex);
    const QModelIndex first = source.sibling(source.row(), 0);
    const int t = first.data(NodeTypeRole).toInt();
    // Root and JEX rows get an empty but non-null menu, so the caller still runs it.
    if (t < MTSiteNodeType || t > TDEMWorkbenchNodeType)
        return menu;
    const bool open = first.data(SiteOpenRole).toBool();
    const QModelIndex siteRow = sourceSiteRow(first);
    const QString siteId = siteRow.data(Qt::UserRole).toString();

    // Group entries appear only on site rows, only with a group model, and only while some row is
    // selected.
    if (isSiteRow(t) && m_groups && selectionModel()->hasSelection()) {
        QMenu* groups = menu->addMenu(QIcon(QStringLiteral(":/icons/fugue/category-group-select.png")),
                                      tr("Add to group"));
        // Group row 0 is skipped. An entry is checked when the site is already in that group;
        // choosing it then changes nothing.
        for (int r = 1; r < m_groups->rowCount(); ++r) {
            const QModelIndex g = m_groups->index(r, 0);
            QAction* entry = groups->addAction(g.data(Qt::DisplayRole).toString());
            entry->setCheckable(true);
            entry->setChecked(g.data(Qt::UserRole).value<GroupData>().sites.contains(siteId));
            connect(entry, &QAction::triggered, this, [this, r, siteId] { addToGroup(r, siteId); });
        }
        if (m_groups->rowCount() > 0)
            groups->addSeparator();
        connect(groups->addAction(tr("Add to new group")), &QAction::triggered, this,
                [this, siteId] { addToNewGroup(siteId); });
    }
    QAction* exportEntry = menu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-stamp.png")), tr("Export"));
    // While the site is open, only the group entries stay usable.
    exportEntry->setEnabled(!open);
    connect(exportEntry, &QAction::triggered, this, &ProcessDataTree::menuExport);

    const bool mt = t == MTSiteNodeType || t == MTWorkbenchNodeType;
    QAction* edit = menu->addAction(QIcon(QStringLiteral(":/icons/fugue/pencil.png")),
                                    mt ? tr("Edit cross powers") : tr("Edit Site"));
    // The entry needs a closed, editable row, and it carries that row's tooltip.
    edit->setEnabled(!open && first.data(EditableRole).toBool());
    edit->setToolTip(first.data(Qt::ToolTipRole).toString());
    connect(edit, &QAction::triggered, this, &ProcessDataTree::menuEdit);

    // Deletion is offered on MT site and workbench rows and on stacked workbench rows, never on
    // CSAMT or TDEM site rows.
    if (t == MTSiteNodeType || t == MTWorkbenchNodeType || t == CSAMTWorkbenchNodeType || t == TDEMWorkbenchNodeType) {
        QAction* remove = menu->addAction(QIcon(QStringLiteral(":icons/fugue/cross-circle.png")),
                                          isSiteRow(t) ? tr("Delete Site") : tr("Delete Workbench"));
        // A stacked workbench whose id is 0 cannot be deleted.
        const bool stackedZero = (t == CSAMTWorkbenchNodeType || t == TDEMWorkbenchNodeType) &&
                                 first.data(Qt::UserRole).toUInt() == 0;
        remove->setEnabled(!open && !stackedZero);
        connect(remove, &QAction::triggered, this, &ProcessDataTree::menuRemoveItem);
    }
    if (isWorkbenchRow(t)) {
        menu->addSeparator();
        QAction* active = menu->addAction(tr("Set active workbench"));
        active->setEnabled(!open);
        connect(active, &QAction::triggered, this, [this] { requestHandler(SetActiveWorkbench); });
    }
    if (mt) {
        QAction* info = menu->addAction(QIcon(QStringLiteral(":/icons/fugue/eye.png")), tr("Site info"));
        info->setEnabled(!open);
        connect(info, &QAction::triggered, this, [this] { requestHandler(ViewMetadata); });
        QAction* coherence = menu->addAction(QIcon(QStringLiteral(":/icons/fugue/chart-up.png")), tr("View coherence"));
        coherence->setEnabled(!open);
        connect(coherence, &QAction::triggered, this, [this] { requestHandler(ViewCoherence); });
    }
    if (t == TDEMSiteNodeType || t == TDEMWorkbenchNodeType) {
        QAction* recording = menu->addAction(tr("Go to recording"));
        recording->setEnabled(!open);
        // The recording id is read from the site row's TDEM channel cell, so a workbench row leads
        // to its site's recording.
        const QString recId = siteRow.sibling(siteRow.row(), TdemChannelColumn).data(Qt::UserRole).toString();
        connect(recording, &QAction::triggered, this, [this, recId] { emit viewRecordingRequested(recId); });
    }
    // Every entry is greyed unless the selection is one dataset.
    menu->setEnabled(m_sameData);
    return menu;
}

void ProcessDataTree::customContextMenuRequested(QPoint pos) {
    QMenu* menu = buildContextMenu(indexAt(pos));
    if (!menu)
        return;
    // Runs at the cursor rather than at pos, and is freed once it closes.
    menu->exec(QCursor::pos());
    menu->deleteLater();
}
