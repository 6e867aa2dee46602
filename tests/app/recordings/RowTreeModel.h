/*
 * Presents a tree of RecordingTreeItem rows, rooted in an owned RecordingDataItem, through the
 * smallest QAbstractItemModel surface. Each index carries its item in the internal pointer, and
 * the invalid index stands for the root. index, parent, rowCount and data all resolve through
 * item(), and the model reads the tree afresh on every call.
 */
#pragma once

#include "recordings/RecordingDataItem.h"

#include <QAbstractItemModel>
#include <memory>

// The least tree model over recording rows, so tests can hand real indexes to the channel
// loader; the recording model itself answers the same way (edit role asked as display role).
class RowTreeModel : public QAbstractItemModel {
public:
    RowTreeModel() : m_root(std::make_unique<RecordingDataItem>(RootItem)) {}

    // Tests hang their rows under this pointer. The model emits no insert signals, so it simply
    // reads whatever the tree holds at the next call.
    RecordingTreeItem* root() const { return m_root.get(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
        if (!hasIndex(row, column, parent))
            return {};
        RecordingTreeItem* child = item(parent)->child(row);
        return child ? createIndex(row, column, child) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& index) const override {
        if (!index.isValid())
            return {};
        RecordingTreeItem* up = item(index)->parent();
        // Children of the root get an invalid parent. This mirrors index(), which treats an
        // invalid parent as the root.
        if (!up || up == m_root.get())
            return {};
        return createIndex(up->row(), 0, up);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // Only column 0 has children, as Qt tree models expect.
        if (parent.isValid() && parent.column() != 0)
            return 0;
        return item(parent)->childCount();
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return RecordingDataCol::Count; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        // Columns past the item's own count give an empty QVariant, even though columnCount
        // reports the full RecordingDataCol range.
        if (!index.isValid() || index.column() >= item(index)->columnCount())
            return {};
        return item(index)->data(index.column(), role == Qt::EditRole ? Qt::DisplayRole : role);
    }

private:
    RecordingTreeItem* item(const QModelIndex& index) const {
        return index.isValid() ? static_cast<RecordingTreeItem*>(index.internalPointer()) : m_root.get();
    }
    std::unique_ptr<RecordingDataItem> m_root;
};
