#pragma once

#include "receditors/ChanTablePanel.h"

#include <QDialog>

#include <functional>

class QPushButton;

// Magnetic channels of a TDEM recording: sensor, serial and the station of each sensor, which
// a station editor changes. The editor comes from a factory registered by the layer that owns
// it; without one the station buttons stay disabled.
class TdemMagMetaWidget : public ChanTablePanel {
    Q_OBJECT
public:
    enum Column { SensorCol = 2, SerialCol = 4 };
    using StationEditorFactory = std::function<QDialog*(const QPersistentModelIndex& channel)>;

    explicit TdemMagMetaWidget(QWidget* parent = nullptr);

    static void setStationEditorFactory(StationEditorFactory factory);
    static bool hasStationEditorFactory();

    void setLayoutMode(LayoutMode mode) override;
    // Shows the values of the assigned transmitter recording again.
    void refreshTxMetadata();
    // Opens the station editor on the row of `tag` and announces an accepted change.
    void editStation(const QString& tag);

signals:
    void sensorSerialChanged();
    void stationLocationUpdated();
    void jexSourceChanged();
    void refreshSelectedSite(QString recID, QList<QString> chanTags);

protected:
    QList<Field> fields() const override;
    bool servesRecording(RecordingType type) const override { return type == REC_TYPE_TDEM; }
    int channelType() const override { return 1; }
    void valueEdited(const QString& tag, const Field& field) override;
    void decorateRow(int row, const QString& tag) override;

private:
    static StationEditorFactory& factory();
    QPushButton* jexSourceBtn = nullptr;
};
