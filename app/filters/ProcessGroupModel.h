#pragma once

#include "filters/GroupData.h"
#include "filters/JsonListFile.h"

#include <QAbstractListModel>
#include <QList>

// The saved groups of one processed-data tab: row 0 is "None" (no sites; never written, never
// edited), then the groups of the file, then new ones. Reading never writes: the file is
// rewritten only when the user changes a group, and a failed write throws VtException
// (type 15) with the change kept in memory and the old file intact.
class ProcessGroupModel : public QAbstractListModel {
    Q_OBJECT

public:
    ProcessGroupModel(const QString& path, QObject* parent);

    void populateGroups();
    void saveGroups();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // User role: the row's GroupData; display role: its name; any column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Stores the sites exactly as given; the name is made unique except against the row itself.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    void insertNewData(GroupData groupData, bool canSave);
    void insertNewData(GroupData groupData);

public:
    void insertNewListData(QList<GroupData> list, bool canSave);
    QString getValidatedGroupName(const QString& name, int row) const;
    bool groupNameExists(const QString& name, int row) const;
    QModelIndex indexOfData(const QVariant& value, int column) const;

private:
    JsonListFile m_file;
    QList<GroupData> m_rows;
};
