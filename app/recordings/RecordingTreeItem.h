#pragma once

#include "common/SiteTreeItemTypes.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

// A row of the recording library tree: the invisible root, a recording or a channel. It owns
// its children and keeps one stored value per column, whatever the role.
class RecordingTreeItem {
public:
    explicit RecordingTreeItem(SiteTreeItemTypes type, RecordingTreeItem* parent = nullptr);
    virtual ~RecordingTreeItem();
    RecordingTreeItem(const RecordingTreeItem&) = delete;
    RecordingTreeItem& operator=(const RecordingTreeItem&) = delete;

    virtual QVariant data(int column, int role) const = 0;
    // Stores or replaces the value of a column; nothing is computed or checked.
    virtual void setData(int column, const QVariant& value);
    virtual void setParent(RecordingTreeItem* parent);
    // Takes ownership and becomes the child's parent.
    virtual void appendChild(RecordingTreeItem* child);
    // Deletes the child at that row; a row out of range does nothing.
    virtual void removeChild(int row);
    // The child at that row, no longer a child nor owned; null for a row out of range.
    RecordingTreeItem* takeChild(int row);
    virtual void removeAllChildren();
    virtual RecordingTreeItem* parent() const;
    // Null for a row outside 0..childCount()-1.
    virtual RecordingTreeItem* child(int row) const;
    // The first child whose column 0 (display role) is exactly `name`; null when none.
    virtual RecordingTreeItem* childByName(const QString& name) const;
    virtual int childCount() const;
    // 0 without a parent; -1 when the parent does not list this row.
    virtual int row() const;
    virtual int columnCount() const = 0;
    virtual int itemType() const;
    virtual QVariant headerData(int column) const = 0;

    // Every stored value, for putting a row back as it was after a failed save.
    QHash<int, QVariant> storedValues() const { return m_values; }
    void replaceStoredValues(const QHash<int, QVariant>& values) { m_values = values; }

protected:
    // The stored value of a column; invalid when none.
    QVariant storedData(int column) const { return m_values.value(column); }

private:
    SiteTreeItemTypes m_type;
    RecordingTreeItem* m_parent;
    QVector<RecordingTreeItem*> m_children;
    QHash<int, QVariant> m_values;
};
