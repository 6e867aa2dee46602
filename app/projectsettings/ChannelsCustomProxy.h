#pragma once

#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

// The station table of one CSAMT recording: that recording's row of the recording library
// view and, under it, its electric channels. Edits are held back as pending values, one per
// source cell, shown in place of the library's values and written together by commitChanges.
//
// The source is the recording library view (its proxy or the model itself); only model
// operations, roles and the channel column numbers are used, so this folder stays below it.
class ChannelsCustomProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    ChannelsCustomProxy(QAbstractItemModel* source, QString recId, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Source columns kept out of the table; the columns after them move down.
    void setHiddenColumns(QList<int> columns);
    const QList<int>& getHiddenColumns() const { return hiddenColumns; }

    // Stores a pending value under a cell of the source model, also one whose column is hidden.
    bool setPendingValue(const QModelIndex& sourceCell, const QVariant& value);
    // Display or edit data of a source cell as the table would show it: the pending value if any.
    QVariant sourceCellData(const QModelIndex& sourceCell, int role = Qt::DisplayRole) const;
    bool hasPendingChanges() const { return !pendingChanges.isEmpty(); }

    // Writes every pending value into the source (edit role) and forgets them. False when the
    // source refused at least one write; the others are written all the same.
    bool commitChanges();

signals:
    void dipoleChanged(QSet<QString> changeList);
    void dipoleEdited();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    bool storePending(const QModelIndex& sourceCell, const QVariant& value);
    bool acceptsRecording(int sourceRow, const QModelIndex& sourceParent) const;
    // The source column shown at a proxy column, counting past the hidden ones.
    int sourceColumnAt(int section) const;
    bool channelSwitchedOn(const QModelIndex& sourceCell) const;

    QString recId;
    QMap<QPersistentModelIndex, QVariant> pendingChanges;
    QList<int> hiddenColumns;
};
