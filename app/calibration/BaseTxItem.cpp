/*
 * A tree node that owns its children through a plain pointer list. Each node deletes its children
 * when it is destroyed, when one is removed, or when all are cleared, and it finds its own row by
 * searching its parent's list.
 */
#include "calibration/BaseTxItem.h"

BaseTxItem::BaseTxItem(TxItemTypes type, BaseTxItem* parent) : m_type(type), m_parent(parent) {}

BaseTxItem::~BaseTxItem() {
    qDeleteAll(m_children);
}

QVariant BaseTxItem::data(int) const {
    return QVariant();
}

void BaseTxItem::addChild(BaseTxItem* child) {
    m_children.append(child);
}

// Position must lie between 0 and childCount(); the child is then placed before the one that held
// that position.
void BaseTxItem::addChild(BaseTxItem* child, int position) {
    m_children.insert(position, child);
}

void BaseTxItem::removeChild(int position) {
    if (position < 0 || position >= m_children.size())
        return;
    delete m_children.takeAt(position);
}

void BaseTxItem::removeChildren() {
    qDeleteAll(m_children);
    m_children.clear();
}

BaseTxItem* BaseTxItem::parent() const {
    return m_parent;
}

BaseTxItem* BaseTxItem::child(int position) const {
    return m_children.value(position, nullptr);
}

int BaseTxItem::childCount() const {
    return m_children.size();
}

int BaseTxItem::row() const {
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<BaseTxItem*>(this));
}

BaseTxItem::TxItemTypes BaseTxItem::getItemType() const {
    return m_type;
}
