#pragma once

#include <QItemDelegate>

class SensorProxyModel;

// Delegate of a metadata panel's channel-row mapper: labels show formatted values ("N/A" for a
// channel that is off), the sensor box follows the catalogue, the polarity box is locked for
// triaxial sensors and the distance boxes for White Noise layouts. Labels are never written back.
class ChanItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    ChanItemDelegate(QObject* parent, SensorProxyModel* sensors);

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    bool triaxial(const QModelIndex& index) const;
    SensorProxyModel* sensors;
};
