#pragma once

#include "recordings/EditMode.h"

#include <QItemDelegate>

class MultiRecEditorProxyModel;

// Item delegate of the multi-recording editor's table: the approval status, declination,
// azimuth, dipole lengths and magnetic sensor serial get editors of their own; every other
// cell the default one. Decisions follow the source column of the edited cell.
class MultiRecEditDelegate : public QItemDelegate {
    Q_OBJECT
public:
    // Mode 3: current channels (every cell default).
    static constexpr int CurrentChannels = 3;

    MultiRecEditDelegate(MultiRecEditorProxyModel* proxy, QObject* parent = nullptr);

    void setMode(const EditMode& mode) { m_mode = mode; }
    EditMode mode() const { return m_mode; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    int sourceColumn(const QModelIndex& index) const;

    EditMode m_mode = EditRecordingInfo;
    MultiRecEditorProxyModel* m_proxy;
};
