/*
 * Handles ownership and navigation for library tree rows: an item deletes its children when
 * destroyed, while takeChild hands one out unowned with its parent cleared. Column values sit in
 * one hash per item, with no difference between roles.
 */
#include "recordings/RecordingTreeItem.h"

#include "recordings/RecordingRowMetaTypes.h"

RecordingTreeItem::RecordingTreeItem(SiteTreeItemTypes type, RecordingTreeItem* parent)
    : m_type(type), m_parent(parent) {
    registerRecordingRowMetaTypes();
}

RecordingTreeItem::~RecordingTreeItem() {
    qDeleteAll(m_children);
}

void RecordingTreeItem::setData(int column, const QVariant& value) {
    m_values.insert(column, value);
}

void RecordingTreeItem::setParent(RecordingTreeItem* parent) {
    m_parent = parent;
}

void RecordingTreeItem::appendChild(RecordingTreeItem* child) {
    if (!child)
        return;
    m_children.append(child);
    // Setting the parent here is what makes the child's row() and parent() work.
    child->setParent(this);
}

void RecordingTreeItem::removeChild(int row) {
    if (row < 0 || row >= m_children.size())
        return;
    // takeAt removes the pointer before it is deleted, and every later child moves up one row.
    delete m_children.takeAt(row);
}

RecordingTreeItem* RecordingTreeItem::takeChild(int row) {
    if (row < 0 || row >= m_children.size())
        return nullptr;
    RecordingTreeItem* child = m_children.takeAt(row);
    // With no parent, the detached item's row() returns 0.
    child->setParent(nullptr);
    return child;
}

void RecordingTreeItem::removeAllChildren() {
    qDeleteAll(m_children);
    // Clearing after deleting leaves no pointers to freed children in the list.
    m_children.clear();
}

RecordingTreeItem* RecordingTreeItem::parent() const {
    return m_parent;
}

RecordingTreeItem* RecordingTreeItem::child(int row) const {
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

RecordingTreeItem* RecordingTreeItem::childByName(const QString& name) const {
    for (RecordingTreeItem* c : m_children)
        if (c->data(0, Qt::DisplayRole).toString() == name)
            return c;
    return nullptr;
}

int RecordingTreeItem::childCount() const {
    return m_children.size();
}

int RecordingTreeItem::row() const {
    if (!m_parent)
        return 0;
    // The position is searched for each time, not stored, so the cost grows with the number of
    // siblings.
    return m_parent->m_children.indexOf(const_cast<RecordingTreeItem*>(this));
}

int RecordingTreeItem::itemType() const {
    return m_type;
}
