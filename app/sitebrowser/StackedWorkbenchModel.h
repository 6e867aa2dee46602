#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

// What the processed-data tree needs of the workbench model of a stacked-data site (CSAMT,
// TDEM, JEX). A workbench item answers, in column 0, its name (display) and id (user role), in
// column 1 its status text (display), colour (background) and ItemStatus (user role).
class StackedWorkbenchModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    virtual QModelIndex indexByID(unsigned id, int column) const = 0;
    virtual unsigned getCurrentWBID() const = 0;
    // Row 0 when no workbench is current.
    virtual QModelIndex getCurrentWBIndex(int column) const = 0;
    // Whether the workbenches may be opened for editing.
    virtual bool isEditable() const = 0;
    // Ids of the workbenches that belong to one channel: row 0 always, then every other row
    // whose column-0 name contains the text (fixed string), in row order.
    virtual QList<quint32> filteredWorkbenchIds(const QString& filter) const = 0;

signals:
    // Before the model's own rows change.
    void addingWB(int id);
    void removingWB(int id);
};
