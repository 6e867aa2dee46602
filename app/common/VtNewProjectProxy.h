#pragma once

#include <QIdentityProxyModel>

// Over the dialog's file-system model: project folders read "Orvanta Project" in the
// type column.
class VtNewProjectProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column { Name = 0, Size = 1, Type = 2, DateModified = 3 };

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
