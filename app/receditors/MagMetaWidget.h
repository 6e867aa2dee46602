#pragma once

#include "receditors/ChanMetaWidget.h"

#include <QIcon>
#include <QMap>
#include <QPair>

#include <memory>

namespace Ui {
class MagMetaWidget;
}
class CalibrationModel;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;

// Magnetic channels of MT and CSAMT recordings in groups of three (the last one may hold fewer):
// sensor, serial, polarity and the read-only detected sensor, gain, filter and DC per channel; one
// azimuth per group for the first two groups;
// in a project a calibration button per channel and, for CSAMT, the magnetic-source line.
class MagMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    // Keys of a channel row: up to PolarityKey the columns of the channel grid; 7 to 12 (gain,
    // filter, DC and their lines) and ReadingTagKey sit in the readings grid below it.
    enum Key {
        StateKey = 0,
        TagKey = 1,
        SensorCol = 2,
        DetectedKey = 3,
        SerialCol = 4,
        CalKey = 5,
        PolarityKey = 6,
        ReadingTagKey = 13
    };

    explicit MagMetaWidget(QWidget* parent = nullptr);
    ~MagMetaWidget() override;

    void setCalibrationModel(CalibrationModel* model) { calibrationModel = model; }
    void setLayoutMode(LayoutMode mode) override;
    void setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* mapper) override;
    void loadRecordingData(const QModelIndex& recording) override;
    // Key 2 with role 256: the selected sensor's type id.
    QVariant getData(const QString& tag, int key, QVariant role = QVariant()) const override;
    void applyEventFilter() override;
    void resize(int count) override;
    using QWidget::resize;
    void clearData() override;

    void createRow(const QString& tag, int gridRow);
    // The azimuth line of the group of `channels` channels from H<first>.
    QHBoxLayout* createMagAzimuthRow(int first, int column, int channels = 3);
    void populateMagSelectionLayout(int gridRow);
    QPair<QIcon, QString> getCalBtnData(const QString& tag) const;
    QDoubleSpinBox* azimuthBox(const QString& key) const { return azimuthEditors.value(key); }
    bool hasMagSourceLine() const { return magSourceLine != nullptr; }

public slots:
    void refreshSensorCalBtns();
    void sendCalDialogReq();
    void showCalInfoTooltip();

signals:
    void calButtonPressed(int serialNum);
    void sensorTypeChanged(QString tag);
    void sensorSerialChanged();
    void magSourceChanged();

private:
    // The readings grid's column of a row widget's key.
    static int readingColumn(int key) { return ChanMetaWidget::readingColumn(key, PolarityKey, ReadingTagKey); }
    void deleteMagSourceLine();
    void deleteAzimuthLine(const QString& key);

    std::unique_ptr<Ui::MagMetaWidget> ui;
    QMap<QString, QDoubleSpinBox*> azimuthEditors;
    QMap<QString, QHBoxLayout*> azimuthRows;
    QHBoxLayout* magSourceLine = nullptr;
    CalibrationModel* calibrationModel = nullptr;
    QWidget* calCaption = nullptr;
    QWidget* lpfCaption = nullptr;
    QWidget* dcCaption = nullptr;
    QWidget* dcLine = nullptr;
    // The captions of both tables.
    QList<QWidget*> captions;
    // Filling the rows of a new recording is no edit: its box changes are not announced.
    bool loading = false;
};
