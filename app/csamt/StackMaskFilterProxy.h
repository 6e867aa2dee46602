#pragma once

#include <QSortFilterProxyModel>

class StackRejectionModel;

// The workbench list of one owner: "Unedited" (row 0) and the workbenches whose key contains the
// filter text. Stack rows are never listed.
class StackMaskFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    StackMaskFilterProxy(StackRejectionModel* model, QObject* parent = nullptr);

    void setFilter(const QString& filter);
    // Proxy row of the current workbench; -1 when it is not listed.
    int getCurrentRow() const;
    // Proxy row of the workbench with that id; -1 when it is not listed.
    int getRowFromWBID(int id) const;
    int getWBIDFromRow(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    StackRejectionModel* m_model;
};
