#pragma once

#include "configeditor/ConfigCheckResult.h"

#include "calibration/SensorModel.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/DecimationProxyModel.h"
#include "receiverconfig/GainProxyModel.h"
#include "receiverconfig/LPFProxyModel.h"
#include "receiverconfig/ScheduleTypes.h"
#include "receiverconfig/TimezoneList.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QSet>
#include <QStringList>

class DiagramDecimationScene;
class DiagramReceiverScene;
class QAction;
class QActionGroup;
class QGraphicsScene;
class QMenu;
class QMessageBox;
class SensorProxyModel;

namespace Ui {
class ConfigCreatorWindow;
}

// The receiver configuration editor: one configuration model owned by the window, edited
// through the channel, sampling, schedule, network and layout widgets, checked and written
// to "config.json" (once per SD card for controlled-source surveys). Deletes itself on close.
//
// The source is split by concern: construction, settings and closing here; channels and the
// receiver type, sampling, schedules, checks and file actions in the files named after them.
class ConfigCreatorWindow : public QMainWindow {
    Q_OBJECT
public:
    enum SaveResult : int { Saved = 0, Cancelled = 1, Discarded = 2 };

    enum ConfigurationErrorTypes : int {
        NotEnoughMagChannels = 0,
        NoCommonSensorFrequency = 1,
        NotEnoughElecChannels = 2,
        NotEnoughParallelChannels = 3,
        SensorType4LowGain = 4,
        SensorType7LowGain = 5,
        FileTransferIncomplete = 6,
        NoChannelsEnabled = 7,
        TooManyMagChannelsCsamt = 8,
        DataSharePasswordMissing = 9,
        ElecChannelsInTdem = 10,
        UnsupportedTdemSensor = 11,
    };

    explicit ConfigCreatorWindow(QWidget* parent = nullptr);
    ~ConfigCreatorWindow() override;

    // The edited configuration; the window owns it.
    ConfigTreeModel* configModel() { return &model; }
    bool hasUnsavedChanges() const { return unsavedChanges; }
    int selectedScheduleRow() const { return selectedSchedule; }
    QGraphicsScene* receiverScene() const;
    QGraphicsScene* decimationScene() const;

    // The findings of one schedule row; reads the model only.
    static QSet<ConfigurationErrorTypes> checkChannelsForValidConfiguration(ConfigTreeModel* model, int row);
    static ConfigCheckResult checkConfigurationForErrors(ConfigTreeModel* model);
    static QString errorText(ConfigurationErrorTypes type);
    ConfigCheckResult checkConfigurationForErrors() { return checkConfigurationForErrors(&model); }

    // "%1 %2B / Hour" for a number of bytes; below a kilobyte "0.00 B / Hour".
    static QString diskUsageText(qint64 bytesPerHour);

public slots:
    void copyConfigModel(ConfigTreeModel* source);
    void newConfiguration();
    void resetConfiguration();
    void loadConfiguration();
    SaveResult processSaveRequest(bool exitAfter = false);

    void changeTimeZone(int timeZoneIndex);
    void loadSettings();
    void saveSettings();

    // Channels, receiver and technique.
    void refreshChannelList();
    void setSelectedChannel(const QString& selectionText);
    void refreshSelectedChannelSettings();
    void setChannelSettingsEnabled(int page, bool enabled);
    void setEnabled(bool enabled);
    void setGain(int index);
    void setLowPassFilter(int index);
    void setPosElecDist(double dist);
    void setNegElecDist(double dist);
    void setDipoleDist(double dist);
    void setSensorType(int index);
    void setSensorSerialNumber(int serialNumber);
    void showElecLPFTooltip();
    void showMagLPFTooltip();
    void restoreDefaultLPF();
    void displayReceiverScene();
    void refreshLayout();
    void setLayoutGeometry(int index);
    void setSurveyName(const QString& text);
    void setCompanyName(const QString& text);
    void setStationName(const QString& text);
    void setOperators(const QString& text);
    void setConfigNotes(const QString& configNotes);
    void changeReceiverType(ReceiverTypes receiverType);
    void updateSurveyMode();

    // Sampling.
    void setupDecComboBox();
    void filterDecModel(int row);
    void updateCurrentDataDensity(bool isFullRate);
    void setDataDensity(int index);
    void refreshDiskUsageLbl();
    void showDataDensityHelp();
    void displayDecimationScene();
    void refreshRTMTWidgets();
    void setRTMTEnabled(bool tf);
    void showRTMTHelp();

    // Schedules.
    void refreshScheduleTitle();
    void refreshActions();
    void refreshScheduleTableSelection();
    void setSelectedSchedule(int row, bool forceSet);
    void setSelectedSchedule(const QModelIndex& index);
    void customScheduleContextMenu(const QPoint& point);
    void removeSchedule();
    void addScheduledItem();
    void changeScheduleType(ScheduleTypes scheduleType);
    void showFreqSchedule();
    void updateTransmissionCycle();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitSettingsWidth();
    SaveResult saveConfig();
    void buildTimezoneMenu();
    void chooseDrawing();
    void setPowerRecovery(int state);
    int getTotalElecEnabled();
    int getTotalMagEnabled();
    int getTotalEnabledChannels();
    QVariant getChannelData(ChannelSettingsItem::ChannelSettingsColumn column);
    bool setChannelData(ChannelSettingsItem::ChannelSettingsColumn column, const QVariant& value);
    bool setData(const QModelIndex& index, const QVariant& value);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const;
    int metaInt(int column) const;
    int receiverInt(int column) const;
    int scheduleType() const;
    int scheduleRowCount() const;
    int surveyTechnique() const;
    // Adds a timed schedule through the schedule dialog; false when the dialog was cancelled
    // or the maximum is reached.
    bool askForScheduledItem();
    int showBox(QMessageBox& box);

    Ui::ConfigCreatorWindow* ui;
    ConfigTreeModel model;
    SensorModel sensorModel;
    SensorProxyModel* sensorList = nullptr;
    int selectedSchedule = 0;
    double dataDensity = 0.0;
    QStringList selectedChannels;
    bool unsavedChanges = false;
    // Splitters without a stored state are divided once the window has its size.
    bool splitVertical = false;
    bool splitDiagram = false;
    TimezoneList timezones;
    QMenu* scheduleMenu = nullptr;
    QAction* removeAction = nullptr;
    QActionGroup* receiverActions = nullptr;
    QActionGroup* scheduleActions = nullptr;
    QActionGroup* timezoneActions = nullptr;
    DiagramReceiverScene* receiverSceneItem = nullptr;
    DiagramDecimationScene* decimationSceneItem = nullptr;
    DecimationModel decimationModel;
    DecimationProxyModel decimationList;
    LPFProxyModel elecLPFList;
    LPFProxyModel magLPFList;
    GainProxyModel elecGainList;
    GainProxyModel magGainList;
};
