#pragma once

#include "filters/FilterData.h"
#include "filters/JsonListFile.h"

#include <QAbstractListModel>
#include <QList>

// The saved filters of one processed-data tab: row 0 is "None" (never written, never edited),
// then the filters of the file, then new ones. Every change rewrites the whole file; a failed
// write throws VtException (type 15) with the change kept in memory and the old file intact.
class ProcessFilterModel : public QAbstractListModel {
    Q_OBJECT

public:
    ProcessFilterModel(const QString& path, QObject* parent);

    void populate();
    void saveFilters();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // User role: the row's FilterData; display role: the entry numbered by the column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    void insertNewData(FilterData data, bool canSave);
    void insertNewListData(QList<FilterData> list, bool canSave);

public:
    QString getValidatedFilterName(const QString& name, int row) const;
    bool filterNameExists(const QString& name, int row) const;
    QModelIndex indexOfData(const QVariant& value, int column) const;

private:
    JsonListFile m_file;
    QList<FilterData> m_rows;
};
