// What the user does to the timeline's bars: selecting them by click, key or from outside,
// hovering, the context menu with its groups, deleting, and dropping folders on the view.
#include "recordings/Timeline.h"

#include "common/VeltropUtil.h"
#include "filters/FilterCriterion.h"
#include "filters/FilterModel.h"
#include "filters/GroupCreationInputDialog.h"
#include "filters/RecordingFilterProxyModel.h"
#include "recordings/TimelineItem.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QUrl>

namespace {

// Shared prompt for a new group's name. The default runs GroupCreationInputDialog modally and
// returns false on cancel, leaving name untouched.
Timeline::GroupNamePrompt& groupNamePrompt() {
    static Timeline::GroupNamePrompt prompt = [](QWidget* parent, QString& name) {
        GroupCreationInputDialog dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.textValue();
        return true;
    };
    return prompt;
}

} // namespace

// Replaces the prompt for every Timeline, since the function-local static is shared by all of
// them.
void Timeline::setGroupNamePrompt(GroupNamePrompt prompt) {
    groupNamePrompt() = std::move(prompt);
}


// Without a mode, the selection is replaced.
void Timeline::setItemSelected(QString uuid, bool select) {
    setItemSelected(uuid, select, ReplaceSelection);
}

void Timeline::setItemSelected(QString uuid, bool select, SelectionMode mode) {
    // Clearing first means an unknown uuid still empties the selection; any other mode keeps the
    // current selection.
    if (mode == ReplaceSelection)
        clearSelection();
    // value() gives null for a uuid without a bar, and then nothing is selected.
    if (TimelineItem* bar = m_bars.value(uuid))
        bar->selectChangeEvent(select);
}

void Timeline::clearSelection() {
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    for (QGraphicsItem* item : selected)
        item->setSelected(false);
}

// Only a single selected bar reports its source index. None, several, or a selected item that is
// not a bar all emit selectionCleared.
void Timeline::selectionChanged() {
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    if (selected.size() == 1) {
        if (auto* bar = dynamic_cast<TimelineItem*>(selected.first())) {
            emit itemSelected(QPersistentModelIndex(bar->properties().sourceIndex));
            return;
        }
    }
    emit selectionCleared();
}

// Bars whose persistent source index has become invalid are left out, as in getSelectedIndices.
QStringList Timeline::getSelectedItemsByID() const {
    QStringList ids;
    for (QGraphicsItem* item : scene()->selectedItems()) {
        auto* bar = dynamic_cast<TimelineItem*>(item);
        if (bar && bar->properties().sourceIndex.isValid())
            ids << bar->properties().uuid;
    }
    return ids;
}

QList<QPersistentModelIndex> Timeline::getSelectedIndices() const {
    QList<QPersistentModelIndex> indices;
    for (QGraphicsItem* item : scene()->selectedItems()) {
        auto* bar = dynamic_cast<TimelineItem*>(item);
        if (bar && bar->properties().sourceIndex.isValid())
            indices << bar->properties().sourceIndex;
    }
    return indices;
}

// Adds to the existing selection, reading each uuid from column 0 of the index's row; a uuid
// without a bar is skipped.
void Timeline::multiSelectByIds(QList<QPersistentModelIndex> itemList) {
    for (const QPersistentModelIndex& index : itemList) {
        const QString id = index.sibling(index.row(), 0).data().toString();
        if (TimelineItem* bar = m_bars.value(id))
            bar->selectChangeEvent(true);
    }
}

// Steps through m_records in uuid key order, not in time order. With nothing selected, Right picks
// the first key and Left the last.
void Timeline::selectNeighbour(bool next) {
    if (m_records.isEmpty())
        return;
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    auto* first = selected.isEmpty() ? nullptr : dynamic_cast<TimelineItem*>(selected.first());
    if (!first) {
        setItemSelected(next ? m_records.firstKey() : m_records.lastKey(), true, ReplaceSelection);
        return;
    }
    auto it = m_records.find(first->properties().uuid);
    // At either end nothing changes: stepping before begin is stopped here and stepping past end
    // below. A selected uuid that is not among the records also does nothing.
    if (it == m_records.end() || (!next && it == m_records.begin()))
        return;
    if (next)
        ++it;
    else
        --it;
    if (it == m_records.end())
        return;
    setItemSelected(it.key(), true, ReplaceSelection);
}

// Keeps at most one bar tracked as hovered: hovering a new one un-hovers the previous one.
// Un-hovering an untracked bar still clears that bar's own state.
void Timeline::setItemHovered(QString uuid, bool hovered) {
    TimelineItem* bar = m_bars.value(uuid);
    if (!bar)
        return;
    if (hovered) {
        if (m_hovered && m_hovered != bar)
            m_hovered->setHovered(false);
        m_hovered = bar;
        bar->setHovered(true);
    } else {
        if (m_hovered == bar)
            m_hovered = nullptr;
        bar->setHovered(false);
    }
}

// Slot for the bars' hoverChanged. Leaving any bar clears the tracked one, even if a different bar
// was tracked.
void Timeline::hoverEvent(bool hovered, TimelineItem* item) {
    m_hovered = hovered ? item : nullptr;
    if (item)
        emit itemHovered(item->properties().uuid, hovered);
}

void Timeline::setCsamtSites(QList<QString> uuids) {
    m_csamtSites = std::move(uuids);
}

// Starts from whether the hovered bar is a listed site. With two or more selected, only recordings
// of type REC_TYPE_CSAMT count, and mixed membership among them unchecks the box. For example, a
// listed and an unlisted one give unchecked, while uniform membership leaves the hovered bar's
// value.
bool Timeline::showReceiverIconChecked(const QStringList& selected) const {
    bool checked = m_hovered && m_csamtSites.contains(m_hovered->properties().uuid);
    if (selected.size() >= 2) {
        QStringList csamt;
        for (const QString& id : selected) {
            if (m_records.value(id).recordingType == REC_TYPE_CSAMT)
                csamt << id;
        }
        const bool m = !csamt.isEmpty() && m_csamtSites.contains(csamt.last());
        for (const QString& id : csamt) {
            if (m_csamtSites.contains(id) != m)
                checked = false;
        }
    }
    return checked;
}

// Returns false unless a bar is hovered, a group model is set and at least one bar with a valid
// index is selected; the caller then ignores the event.
bool Timeline::buildContextMenu(QMenu& menu) {
    if (!m_hovered || !groupModel)
        return false;
    const QStringList selected = getSelectedItemsByID();
    if (selected.isEmpty())
        return false;

    QMenu* groups =
        menu.addMenu(QIcon(QStringLiteral(":/icons/fugue/category-group-select.png")), tr("Add to group"));
    const int rows = groupModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        // Placeholder rows get no entry, so the lambda captures the model row rather than the
        // action's position in the menu.
        if (groupModel->index(row, FilterModel::PlaceholderColumn).data().toBool())
            continue;
        QAction* action =
            groups->addAction(groupModel->index(row, FilterModel::NameColumn).data().toString());
        action->setCheckable(true);
        const FilterCriterion c =
            groupModel->index(row, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>();
        action->setChecked(VeltropUtil::getNumCommonElements(c.primaryEvaluand.toStringList(), selected) ==
                           selected.size());
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, [this, row] { addSelectionToGroup(row); });
    }
    // The separator depends on the row count, so it appears even when every row was a placeholder.
    if (rows > 0)
        groups->addSeparator();
    QAction* newGroup = groups->addAction(tr("Add to new group"));
    newGroup->setShortcut(QKeySequence());
    connect(newGroup, &QAction::triggered, this, &Timeline::addSelectionToNewGroup);

    // The receiver-icon toggle depends on the hovered bar's type, not on the types in the
    // selection.
    if (m_hovered->properties().recordingType == REC_TYPE_CSAMT) {
        QAction* icon = menu.addAction(tr("Show Receiver Icon"));
        icon->setCheckable(true);
        icon->setChecked(showReceiverIconChecked(selected));
        icon->setShortcut(QKeySequence());
        connect(icon, &QAction::triggered, this, &Timeline::showReceiverIcon);
    }
    QAction* exportAction = menu.addAction(QIcon(QStringLiteral(":/icons/fugue/arrow-turn-180-left.png")),
                                           tr("Export Recording"));
    exportAction->setShortcut(QKeySequence());
    connect(exportAction, &QAction::triggered, this, &Timeline::exportRec);
    return true;
}

// Merges the selection into the group's first criterion: the old and new uuids are joined,
// duplicates are dropped, and the result is written back through setData.
void Timeline::addSelectionToGroup(int groupRow) {
    if (!groupModel)
        return;
    const QModelIndex cell = groupModel->index(groupRow, FilterModel::FirstCriterionColumn);
    FilterCriterion c = cell.data().value<FilterCriterion>();
    QStringList ids = getSelectedItemsByID() + c.primaryEvaluand.toStringList();
    ids.removeDuplicates();
    // A group without criteria hands out an unset one; it must test the recording's ID.
    if (c.filterType < 0 || c.column < 0 || c.evaluatorType < 0) {
        c.version = 1;
        c.filterType = RecordingData;
        c.column = 0;
        c.evaluatorType = OneOf;
    }
    c.primaryEvaluand = VeltropUtil::getVariantListFromStringList(ids);
    groupModel->setData(cell, QVariant::fromValue(c), Qt::EditRole);
}

void Timeline::addSelectionToNewGroup() {
    if (!groupModel)
        return;
    QString name;
    // A cancelled prompt creates nothing. The criterion uses the same settings the unset case
    // above is given.
    if (!groupNamePrompt()(this, name))
        return;
    const FilterCriterion c(1, RecordingData, 0, OneOf,
                            VeltropUtil::getVariantListFromStringList(getSelectedItemsByID()));
    groupModel->createFilterLayer(name, {c}, true);
}

void Timeline::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // An ignored event is left for the parent to handle when no menu applies.
    if (!buildContextMenu(menu)) {
        event->ignore();
        return;
    }
    menu.exec(event->globalPos());
}

void Timeline::keyPressEvent(QKeyEvent* event) {
    // A bar picked with the keys is brought into view; the standard handling's step of the scroll
    // bar is one of its actions, which tell that the user moved the view.
    switch (event->key()) {
    case Qt::Key_Delete:
        // Emitted whenever records exist, with an empty list if no selected bar has a valid index.
        if (!m_records.isEmpty())
            emit deleteRequested(getSelectedIndices());
        break;
    case Qt::Key_Right:
        selectNeighbour(true);
        break;
    case Qt::Key_Left:
        selectNeighbour(false);
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
    // The standard handling scrolls a step with the arrow keys, which could take the bar just
    // picked under the row labels again.
    const bool picked = event->key() == Qt::Key_Right || event->key() == Qt::Key_Left;
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    if (picked && selected.size() == 1)
        bringIntoView(selected.first());
}

namespace {

// The existing folders among the dragged URLs, in their order.
QStringList droppedFolders(const QMimeData* data) {
    QStringList folders;
    if (!data)
        return folders;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        // toLocalFile is empty for URLs that are not local files, so those are skipped, as are
        // paths that are not directories.
        if (!path.isEmpty() && QFileInfo(path).isDir())
            folders << path;
    }
    return folders;
}

} // namespace

// The scene holds no item that takes drops, so the view takes dragged folders itself, and only
// when someone acts on them: a drop shown as accepted that nothing imports misleads the user.
bool Timeline::takesDrop(const QMimeData* data) const {
    // The connection is checked on each drag event, so connecting the signal later enables drops
    // without further setup.
    return isSignalConnected(QMetaMethod::fromSignal(&Timeline::folderListDropped)) &&
           !droppedFolders(data).isEmpty();
}

void Timeline::dragEnterEvent(QDragEnterEvent* event) {
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Timeline::dragMoveEvent(QDragMoveEvent* event) {
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Timeline::dropEvent(QDropEvent* event) {
    // Tested again at release, so a drop is taken only if the conditions still hold then.
    if (!takesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The folder list is rebuilt from the drop's own data.
    emit folderListDropped(droppedFolders(event->mimeData()));
}

