#pragma once

#include <QItemDelegate>

// Delegate of the layout form's recording mapper: labels show the cell's text, the recording
// selector follows the mapper's row, the white-noise info buttons follow the layout. Labels
// and the selector are never written back.
class RecItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit RecItemDelegate(QObject* parent = nullptr);

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
