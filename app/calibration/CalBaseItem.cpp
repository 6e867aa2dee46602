/*
 * A tree node that holds values keyed by column. It deletes its children when destroyed or
 * cleared, takeChild hands one back undeleted, and the constructor leaves it to the caller to
 * append the node to its parent.
 */
#include "calibration/CalBaseItem.h"

CalBaseItem::CalBaseItem(ItemLevel level, CalBaseItem* parent) : m_level(level), m_parent(parent) {}

CalBaseItem::~CalBaseItem() {
    qDeleteAll(m_children);
}

int CalBaseItem::childCount() const {
    return m_children.size();
}

int CalBaseItem::columnCount() const {
    return 1;
}

CalBaseItem* CalBaseItem::child(int i) const {
    return m_children.value(i, nullptr);
}

QVariant CalBaseItem::data(int column, int role) const {
    if (role == Qt::DisplayRole || role == Qt::UserRole)
        return m_values.value(column);
    return QVariant();
}

bool CalBaseItem::setData(int column, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return false;
    // Any column number is accepted, and a column never set reads back as an invalid QVariant.
    m_values[column] = value;
    return true;
}

int CalBaseItem::row() const {
    if (!m_parent)
        return 0;
    // Gives -1 once takeChild has taken this node out of its parent's list.
    return m_parent->m_children.indexOf(const_cast<CalBaseItem*>(this));
}

void CalBaseItem::appendChild(CalBaseItem* child) {
    m_children.append(child);
}

CalBaseItem* CalBaseItem::takeChild(int i) {
    if (i < 0 || i >= m_children.size())
        return nullptr;
    return m_children.takeAt(i);
}

void CalBaseItem::deleteChildren() {
    qDeleteAll(m_children);
    m_children.clear();
}
