/*
 * Implements the base tree row. It owns its children and keeps a map from each child's key to its
 * row, so a child can be found by id. It also answers the roles that every row shares. Subclasses
 * supply the key, the site and the warnings through data, which this class calls back into.
 */
#include "sitebrowser/ProcessDataNode.h"

#include "recordings/WarningInfo.h"
#include "sites/ProcessSite.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QtDebug>

ProcessDataNode::ProcessDataNode(ProcessDataNode* parent) : m_parent(parent) {}

ProcessDataNode::~ProcessDataNode() {
    qDeleteAll(m_children);
}

int ProcessDataNode::childCount() const {
    return m_children.size();
}

int ProcessDataNode::columnCount() const {
    return SiteColumnCount;
}

QVariant ProcessDataNode::data(int column, int role) const {
    // NodeTypeRole and SiteOpenRole are answered for every node; the decoration and tooltip are
    // built from whatever WarningsRole a subclass answers.
    switch (role) {
    case NodeTypeRole:
        return type();
    case SiteOpenRole:
        return m_open;
    case Qt::DecorationRole: {
        // The warning icon appears only in column 0, and only when the warnings carry any flag
        // bits.
        if (column != 0)
            return {};
        const WarningInfo info = data(0, WarningsRole).value<WarningInfo>();
        if (info.flags != 0)
            return QPixmap(QStringLiteral(":/icons/fugue/exclamation.png"));
        return {};
    }
    case Qt::ToolTipRole: {
        const WarningInfo info = data(column, WarningsRole).value<WarningInfo>();
        if (info.flags != 0)
            return QObject::tr("The following warnings were detected for this site:\n%1")
                .arg(info.messages.join(QStringLiteral("\n")));
        return {};
    }
    default:
        return {};
    }
}

int ProcessDataNode::row() const {
    // Found by a linear search of the parent's children; the root has row 0.
    return m_parent ? m_parent->m_children.indexOf(const_cast<ProcessDataNode*>(this)) : 0;
}

ProcessDataNode* ProcessDataNode::child(int row) const {
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

void ProcessDataNode::addChild(ProcessDataNode* node) {
    // A child with an empty key is still appended but cannot be found by childByID. A repeated key
    // points the map at the newer row.
    const QString key = node->data(0, Qt::UserRole).toString();
    if (key.isEmpty())
        qWarning().noquote() << "Trying to add ProcessDataNode children without valid ID. " + key;
    else
        m_keys.insert(key, m_children.size());
    m_children.append(node);
}

int ProcessDataNode::type() const {
    return RootNodeType;
}

void ProcessDataNode::setOpen(bool open) {
    m_open = open;
}

bool ProcessDataNode::isOpen() const {
    return m_open;
}

QSharedPointer<ProcessSite> ProcessDataNode::getSite() const {
    return {};
}

ProcessDataNode* ProcessDataNode::childByID(const QString& id) const {
    const auto it = m_keys.constFind(id);
    return it == m_keys.constEnd() ? nullptr : child(*it);
}

void ProcessDataNode::removeChildren(int first, int count) {
    // Out-of-range bounds are clamped: a negative start becomes 0 and the end stops at the child
    // count. For example, first 3 and count 5 with 4 children removes only child 3.
    if (first < 0)
        first = 0;
    const int last = qMin(first + count, m_children.size());
    for (int r = first; r < last; ++r) {
        ProcessDataNode* node = m_children.at(r);
        if (node->type() == MTSiteNodeType) {
            if (const QSharedPointer<ProcessSite> site = node->getSite())
                site->deleteAllFiles();
        }
        delete node;
    }
    if (last > first)
        m_children.erase(m_children.begin() + first, m_children.begin() + last);
    // The rows after the removed ones shift, so the key map is rebuilt from scratch.
    rebuildKeys();
}

bool ProcessDataNode::siteOpen() const {
    // Any node with a parent reports the parent's flag; only the root reads its own.
    return m_parent ? m_parent->isOpen() : m_open;
}

QList<SiteFingerprint> ProcessDataNode::childFingerprints(const QString& siteId) const {
    QList<SiteFingerprint> list;
    for (const ProcessDataNode* c : m_children)
        list.append({siteId, c->data(0, Qt::UserRole).toUInt()});
    return list;
}

void ProcessDataNode::rebuildKeys() {
    m_keys.clear();
    for (int r = 0; r < m_children.size(); ++r) {
        const QString key = m_children.at(r)->data(0, Qt::UserRole).toString();
        if (!key.isEmpty())
            m_keys.insert(key, r);
    }
}
