#pragma once

#include "receiverconfig/ConfigTreeModel.h"

#include <QPointer>
#include <QSortFilterProxyModel>

// The scheduled recordings of a configuration tree as a flat, read-only table: name, start,
// stop and duration, start and stop shown in the form of the schedule type.
//
// The rows live under the tree's schedule node, which the base class's root mapping does not
// reach, so the proxy maps by itself: row r is the tree's scheduled recording r, column c its
// column c + 1. The tree's schedule insertions, removals and resets and its argument-less
// dataChanged() are passed on as this table's own signals. The base class's filtering and
// sorting are not used.
class ConfigScheduleProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum ScheduleColumn : int { NameColumn = 0, StartColumn = 1, StopColumn = 2, DurationColumn = 3 };

    explicit ConfigScheduleProxyModel(QObject* parent = nullptr);

    // Takes a ConfigTreeModel; any other model shows no rows.
    void setSourceModel(QAbstractItemModel* sourceModel) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    // The number of scheduled recordings; none under a valid parent.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

    // Read-only: the editor changes schedules through the tree.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    int scheduleType() const;
    bool isScheduleNode(const QModelIndex& sourceParent) const;
    void announceDataChanged();

    // Null once the tree is gone (before its destroyed() reaches anyone).
    QPointer<ConfigTreeModel> tree;
};
