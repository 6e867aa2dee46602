#pragma once

#include <QFileSystemModel>

// A file-system model whose headers read "Name" and "Date Logged".
class DialogFileSystemModel : public QFileSystemModel {
    Q_OBJECT
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};
