#pragma once

#include "receditors/ChanMetaWidget.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>

namespace Ui {
class TdemMagMetaWidget;
}
class QDoubleSpinBox;

// A TDEM receiver recording: one row per magnetic channel and the transmitter configuration
// the processing needs. The transmitter values come from the assigned or linked JEX recording,
// or from the recording itself when there is none or the user overrides them.
//
// The station editor of a channel belongs to a layer above this one, which registers a factory
// for it; without one the station buttons are disabled.
class TdemMagMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    enum Column { StateCol = 0, TagCol = 1, SensorCol = 2, DetectedCol = 3, SerialCol = 4, StationCol = 5,
                  PolarityCol = 6, GainCol = 8, LpfCol = 10, DcCol = 12 };
    using StationEditorFactory = std::function<QDialog*(const QPersistentModelIndex& channel)>;

    explicit TdemMagMetaWidget(QWidget* parent = nullptr);
    ~TdemMagMetaWidget() override;

    static void setStationEditorFactory(StationEditorFactory factory);
    static bool hasStationEditorFactory();

    void setLayoutMode(LayoutMode mode) override;
    void setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* mapper) override;
    void loadRecordingData(const QModelIndex& recording) override;
    // Grid column 2 with the user role: the sensor box's current sensor type id.
    QVariant getData(const QString& tag, int column, QVariant role = QVariant()) const override;
    void applyEventFilter() override;
    void resize(int count) override;
    using QWidget::resize;
    void submitChanges() override;
    void revertChanges() override;
    void clearData() override;

    void createRow(const QString& tag, int gridRow);
    void refreshTDEMProcessSite();
    // Opens the station editor of the channel `tag` and announces an accepted change.
    void editStation(const QString& tag);

public slots:
    // Chooses where the transmitter values come from and shows them.
    void refreshTxMetadata();

signals:
    void sensorSerialChanged();
    void stationLocationUpdated();
    void jexSourceChanged();
    void refreshSelectedSite(QString recID, QList<QString> chanTags);

private:
    static StationEditorFactory& factory();
    QList<QDoubleSpinBox*> txBoxes() const;
    void showTxValues(const QModelIndex& source);
    void refreshWarnings();

    std::unique_ptr<Ui::TdemMagMetaWidget> ui;
    QWidget* lpfHeader = nullptr;
    QWidget* dcHeader = nullptr;
    QWidget* stationHeader = nullptr;
    LayoutMode ownLayoutMode = LayoutProjectLibrary;
    // What each transmitter box showed after the last refresh: a box still showing it was
    // not edited, and a save leaves its stored value alone.
    QMap<QDoubleSpinBox*, double> shownValues;
    bool loading = false;
};
