#pragma once

#include <QItemDelegate>
#include <QPair>
#include <QPixmap>
#include <QString>

class QLabel;
class SensorProxyModel;

// Delegate of a metadata panel's channel-row mapper: the status icon with the channel's warnings,
// the gain text, the sensor choice, "N/A" labels for a channel that is off, the polarity box
// locked for triaxial sensors and the distance boxes for White Noise layouts. Labels, and every
// widget of a channel that is off, are never written back.
class ChanItemDelegate : public QItemDelegate {
    Q_OBJECT

public:
    ChanItemDelegate(SensorProxyModel* sensors, QObject* parent);
    // The argument order of the panels written before this one.
    ChanItemDelegate(QObject* parent, SensorProxyModel* sensors) : ChanItemDelegate(sensors, parent) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Tool tip and icon of the channel's status.
    QPair<QString, QPixmap> getChanIconData(const QModelIndex& index) const;
    // Gain text and its tool tip; "N/A" for a channel that is off.
    QPair<QString, QString> getGainAndTooltipText(const QModelIndex& index) const;
    bool isTriaxialSensor(const QModelIndex& index) const;
    bool isRecordingLayoutWhiteNoise(const QModelIndex& index) const;

private:
    void showStatusIcon(QLabel* label, const QModelIndex& index) const;

    SensorProxyModel* sensors;
};
