/*
 * Declares the dialog that sets up one processing run across five pages, stepped through in the
 * Page order. Each page picks a station through a ProcSetupProxyModel and its combo, and
 * QDataWidgetMapper objects show the cells of the chosen station and channels. The choices land in
 * m_primaryIndex, m_magIndex, m_refIndex and m_hzIndex, and per component in m_channelIndices.
 * Picks made by hand are kept apart in m_customChannelIndices. Each page's checks add warnings
 * under m_currentPage, and their outcome decides whether Next is enabled, while the map and
 * timeline follow the selected station.
 */
#pragma once

#include "common/ProcParams.h"
#include "vtlib/base/ChannelType.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/dsp/ProcessType.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <initializer_list>

#include "setup/TimeframeRules.h"

class CalibrationModel;
class LabelDelegate;
class MapTimelineController;
class ProcSetupProxyModel;
class RecordingFilterLayer;
class RecordingProxyModel;
class SensorProxyModel;
class Timeline;
class TimerSingleSlider;
class WizardMoreDialog;
class QAbstractButton;
class QDataWidgetMapper;
class QGridLayout;
class QToolButton;
namespace Ui {
class DialogProcessSetupWizard;
}

// Sets up one MT processing run of a project recording, page by page: the recording and pair
// of the electric channels, where the magnetic channels and Hz come from, the reference, the
// time frame and the site name, robust templates and power-line filter. An accepted wizard
// holds the result in m_procParams.
class DialogProcessSetupWizard : public QDialog {
    Q_OBJECT
public:
    // Page numbers in stepping order. Code compares them with < and <=, so "pages not yet reached"
    // depends on this order, and they are also the keys of the warning maps.
    enum Page { ElectricPage = 0, MagneticPage = 1, ReferencePage = 2, TimeframePage = 3, OtherParamsPage = 4 };

    // `parent` supplies the project folder when it implements ProjectFolderSource.
    DialogProcessSetupWizard(RecordingProxyModel* model, QPersistentModelIndex index, CalibrationModel* calModel,
                             SensorProxyModel* sensorModel, QWidget* parent, ProcessType type);
    ~DialogProcessSetupWizard() override;

    // Without a recording there is nothing to set up: the wizard ends at once, rejected.
    int exec() override;

    ProcParams m_procParams;

    // Read by tests and by the opener.
    Ui::DialogProcessSetupWizard* form() const { return ui; }
    int currentPage() const { return m_currentPage; }
    // One of HZ_NONE, HZ_PRIMARY_STATION or HZ_MAGNETIC_STATION, set together with m_hzIndex and
    // the Hz entry of m_channelIndices whenever a band or a hand pick is applied.
    quint8 hzSourceMode() const { return m_hzSourceMode; }
    // Keyed by component constants such as Ex, Ey, Hx, Hy, Hz, Rx and Ry. A component without a
    // channel has no entry, or an invalid index.
    const QMap<int, QPersistentModelIndex>& channelIndices() const { return m_channelIndices; }
    // A page that has no warnings gives an empty list.
    QStringList warningTexts(int page) const { return m_warningTexts.value(page); }
    ProcSetupProxyModel* primaryProxy() const { return m_primaryProxy; }
    ProcSetupProxyModel* magProxy() const { return m_magProxy; }
    ProcSetupProxyModel* refProxy() const { return m_refProxy; }
    QPersistentModelIndex primaryIndex() const { return m_primaryIndex; }
    QPersistentModelIndex magIndex() const { return m_magIndex; }
    QPersistentModelIndex hzIndex() const { return m_hzIndex; }
    QPersistentModelIndex refIndex() const { return m_refIndex; }
    const QString& sunText() const { return m_sunText; }
    QDateTime procStart() const { return m_procStart; }
    QDateTime procStop() const { return m_procStop; }
    // Next on the time frame page is enabled only while this is true.
    bool isTimeframeValid() const { return m_span.valid; }
    Timeline* timeline() const { return m_timeline; }
    MapTimelineController* mapTimelineController() const { return m_mapTimelineController; }
    TimerSingleSlider* startSlider() const { return m_sliderStart; }
    TimerSingleSlider* stopSlider() const { return m_sliderStop; }
    // Compared against REFERENCE_ELECTRIC and REFERENCE_MAGNETIC by the sensor checks.
    int getReferenceType() const;
    int getFilter() const;
    // The pop-up the "more" buttons open, built but not run.
    void buildPrimaryDetails(WizardMoreDialog& dialog);
    void buildMagneticDetails(WizardMoreDialog& dialog);
    void buildReferenceDetails(WizardMoreDialog& dialog);
    void buildTimeframeDetails(WizardMoreDialog& dialog);
    // The support address named when receiver calibrations are missing.
    static const char* const SupportAddress;

public slots:
    void wizardPageChanged(int index);
    void elecMapperIndexChanged(int row);
    void updateElecMappings();
    void eleChannelBandChanged(QAbstractButton* button, bool checked);
    void editElecSerialNumbers();
    void saveElecSerialNumbers();
    void selectCustomElectricChannels();
    void morePrimary();
    void magMapperIndexChanged(int row);
    void magneticSourceChanged(QAbstractButton* button, bool checked);
    void magChannelBandChanged(QAbstractButton* button, bool checked);
    void updateMagMappings();
    // Lists the enabled magnetic channels of the primary recording, then those of the magnetic
    // station when that is another station. The list fills the Hz choices of the hand-pick dialog.
    QList<QPersistentModelIndex> buildHzCandidateList();
    void selectCustomMagChannels();
    void moreMagnetic();
    void refMapperIndexChanged(int row);
    void referenceSourceChanged(QAbstractButton* button, bool checked);
    void localReferenceTypeChanged(QAbstractButton* button, bool checked);
    void remoteReferenceTypeChanged(QAbstractButton* button, bool checked);
    void remoteRefEChannelChanged(QAbstractButton* button, bool checked);
    void remoteRefHChannelChanged(QAbstractButton* button, bool checked);
    void refreshReferenceUI(bool usingMagneticRef);
    void updateReferenceMappings();
    void selectCustomElecRefChannels();
    void selectCustomMagRefChannels();
    void moreReference();
    void initTimeframePage();
    void resetTimeframe();
    void timeZoneChanged(QAbstractButton* button, bool checked);
    void startTimeChanged(QDateTime dt);
    void stopTimeChanged(QDateTime dt);
    void startSliderChanged(int value);
    void stopSliderChanged(int value);
    void moreTimeframe();
    void initOtherParamsPage();
    void refreshStationRoles();
    void mapSelectionChanged(QPersistentModelIndex source_idx);
    void toggleNavButtons(bool canContinue);
    void toggleNavButtons();
    void toggleNavButtonsForPrimaryPage();
    void toggleNavButtonsForMagPage();
    void nextClicked();
    void backClicked();
    void rightKeyClicked();
    void leftKeyClicked();
    void showPlot(int serial);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initModels(RecordingProxyModel* model, const QModelIndex& index);
    void setupDataMappers();
    void setupTimezoneControls();
    void setupSignalSlots();
    void setupUIComponents();
    void loadSettings();
    void givePagesTheirWidth();
    void saveSettings();

    // A pick made by hand, of the page whose `manual` button chooses it, dropped with its channels.
    void dropHandPick(QAbstractButton* manual, std::initializer_list<int> components);
    // electric page
    void initEleChannelPage();
    void refreshElePageUI();
    void updateWarningForElePage();
    void updateElecCalIcon(QToolButton* button, int serial);
    // magnetic page
    void initMagChannelPage();
    void updateMagFilter();
    void refreshMagPageUI();
    void resetMagChannelPage();
    void updateWarningForMagPage();
    // Returns the column-0 channel rows of one channel type that are switched on. An invalid
    // recording gives an empty list.
    QList<QModelIndex> getEnabledChanIndices(const QModelIndex& recording, ChannelType type) const;
    bool indicesEqual(const QModelIndex& a, const QModelIndex& b) const;
    // reference page
    void initRefChannelPage();
    void updateRefFilter();
    void updateLocalRefLabel();
    void resetRefChannelPage();
    void updateWarningForRefPage();
    void assignIndex(QPersistentModelIndex& target, const QPersistentModelIndex& source);
    // label mappers
    void initMagChMapping(const QString& name, LabelDelegate* delegate, bool isRef);
    static bool isChannelNumHz(const QString& name);
    void toggleMagChanInfoUI(const QString& tag, bool enabled);
    // checks
    QStringList getEnabledChans(const QModelIndex& recording, ChannelType type) const;
    // Returns true when a hand pick or a default pair supplies both Ex and Ey. With warn set to
    // false it only answers and adds no warning.
    bool checkMandatoryElecs(const QModelIndex& recording, bool warn = true);
    bool checkMandatoryMags(const QModelIndex& recording);
    void checkRxcal(const QModelIndex& recording);
    void checkChanModuleMismatch(const QModelIndex& recording, ChannelType type);
    bool checkSiteForValidSensor();
    void checkSensorMatching();
    // Appends to the lists of the current page. A blocking warning gets the error icon and any
    // other gets the warning icon, so the text and icon lists stay index-aligned.
    void addWarning(const QString& text, bool blocking);
    // Clears only the current page's entries, which each page check does before it runs.
    void clearWarningMap();
    void updateWarningsWidgets(QToolButton* button, QGridLayout* layout);
    void removeRowFromLayout(QGridLayout* layout, int row);
    // time frame
    void calculateStartStop();
    void updateTimeWidgets();
    void updateTimeFrameLabel();
    QDateTime configureDate(const QDateTime& edited) const;
    bool localMode() const;
    // parameters
    void collectProcParams();
    bool receiverCalsAgree() const;

    // cells
    static QVariant data(const QModelIndex& index, int column, int role = Qt::DisplayRole);
    static QVariant data(int row, int column, const QModelIndex& parent, int role = Qt::DisplayRole);
    static QPersistentModelIndex channelOf(const QModelIndex& recording, const QString& tag);
    static QModelIndex toSource(const QModelIndex& index);
    QString idOf(const QModelIndex& recording) const;
    QModelIndex mapperRecording(const QModelIndex& recording) const;
    void addMagChannelDetails(WizardMoreDialog& dialog, const QModelIndex& channel, const QString& name,
                              ReceiverTypes receiverType);
    void addPageWarnings(WizardMoreDialog& dialog, int page);
    QString projectFolder() const;

    // Shown on the labels of pages not yet reached, until those pages fill them in.
    QString m_noReferenceText;
    Ui::DialogProcessSetupWizard* ui;
    ProcessType m_processType;
    // The key every check and warning uses, so a check reads it to tell which page's hand pick and
    // sensors apply.
    int m_currentPage = 0;
    quint8 m_hzSourceMode = 0;
    SensorProxyModel* m_sensorModel;
    QDateTime m_recStart, m_recStop;
    QDateTime m_procStart, m_procStop;
    QTimeZone m_siteTimeZone;
    QString m_sunText;
    qint32 m_utcOffset = 0;
    // The azimuth returned by the magnetic hand-pick dialog.
    double m_customMagAzimuth = 0.0;
    double m_customRefAzimuth = 0.0;
    QPixmap m_pixErrorSmall, m_pixStatus, m_pixWarningSmall, m_pixNone, m_pixWarning, m_pixError, m_pixInfo;
    // Both maps are keyed by page, with texts and icons matched by position.
    QMap<int, QStringList> m_warningTexts;
    QMap<int, QList<QPixmap>> m_warningIcons;
    int m_stopSliderOffset = 0;
    CalibrationModel* m_calibrationModel;
    RecordingProxyModel* m_recordingProxy = nullptr;
    RecordingFilterLayer* m_mtLayer = nullptr;
    // Each page's station list is filtered from the primary recording, and a page's mapper rows
    // are rows of its proxy.
    ProcSetupProxyModel* m_primaryProxy = nullptr;
    QDataWidgetMapper* m_primaryMapper = nullptr;
    ProcSetupProxyModel* m_magProxy = nullptr;
    QDataWidgetMapper* m_magMapper = nullptr;
    ProcSetupProxyModel* m_refProxy = nullptr;
    QDataWidgetMapper* m_refMapper = nullptr;
    QDataWidgetMapper* m_exMapper = nullptr;
    QDataWidgetMapper* m_eyMapper = nullptr;
    QMap<QString, QDataWidgetMapper*> m_magChannelMappers;
    QMap<QString, QDataWidgetMapper*> m_refChannelMappers;
    // Rows of the page proxies. m_magIndex, for example, is column 0 of a m_magProxy row.
    QPersistentModelIndex m_primaryIndex;
    QPersistentModelIndex m_magIndex;
    QPersistentModelIndex m_hzIndex;
    QPersistentModelIndex m_refIndex;
    // The channels the run uses. Band radios and hand picks both write here.
    QMap<int, QPersistentModelIndex> m_channelIndices;
    // Picks made by hand are kept here, so checking a manual radio again can restore them.
    // dropHandPick clears them when the station changes.
    QMap<int, QPersistentModelIndex> m_customChannelIndices;
    MapTimelineController* m_mapTimelineController = nullptr;
    bool m_mapReady = false;
    // Set when the wizard was opened without a recording: nothing behind the pages.
    bool m_noRecording = false;
    // No stored divider between map and pages: the pages get their width at the first show.
    bool m_pagesWidthPending = true;
    Timeline* m_timeline = nullptr;
    TimerSingleSlider* m_sliderStart = nullptr;
    TimerSingleSlider* m_sliderStop = nullptr;
    // Valid only when the recordings share more than one minute; resetTimeframe shows an error
    // text otherwise.
    TimeframeRules::Span m_span;
};
