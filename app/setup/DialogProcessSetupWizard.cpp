/*
 * A wizard that collects the processing set-up for one MT recording. It filters the library's
 * recordings to MT ones and puts three proxies over that list, one each for the primary
 * (electric), magnetic and reference station combos. Data widget mappers bind the form's labels,
 * frames and radio buttons to the chosen rows. The constructor must run initModels,
 * setupDataMappers, setupTimezoneControls, setupSignalSlots, setupUIComponents and loadSettings in
 * that order, because the mappers need the proxies and the connections need the mappers and the
 * map/timeline controller. Page changes go through wizardPageChanged, and window geometry,
 * splitter states and the comb-filter choice persist in QSettings between runs.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "calibration/CalibrationMetaTypes.h"
#include "calibration/CalibrationModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/ScreenFit.h"
#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "common/WheelGuard.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "filters/RecordingFilterLayer.h"
#include "maps/Geoname.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/Timeline.h"
#include "setup/LabelDelegate.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/ProjectFolderSource.h"
#include "setup/RowValue.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/recording/ChannelMap.h"

#include <QAbstractProxyModel>
#include <QDebug>
#include <QDataWidgetMapper>
#include <QGeoCoordinate>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;
using RowValue::schemeOf;
using namespace TimeframeRules;

namespace {
// Group for window size, position and the two splitter states; COMB_GROUP below holds the rdo50,
// rdo60 and rdoNone radio states, each written and read by saveSettings and loadSettings.
const char* const SETTINGS_GROUP = "DialogProcessSetupWizard";
const char* const COMB_GROUP = "combFilter";
} // namespace

// Placeholder of the maker's support site, like the organisation domain of the core.
const char* const DialogProcessSetupWizard::SupportAddress = "support.example.org";

// If the requested recording is not in the MT proxy, construction stops early with m_noRecording
// set and no models built; exec and showEvent then reject at once.
DialogProcessSetupWizard::DialogProcessSetupWizard(RecordingProxyModel* model, QPersistentModelIndex index,
                                                   CalibrationModel* calModel, SensorProxyModel* sensorModel,
                                                   QWidget* parent, ProcessType type)
    : QDialog(parent), m_noReferenceText(QStringLiteral("--")), ui(new Ui::DialogProcessSetupWizard),
      m_processType(type), m_sensorModel(sensorModel), m_calibrationModel(calModel) {
    m_pixErrorSmall = QPixmap(QStringLiteral(":/icons/fugue/exclamation-small-red.png"));
    m_pixStatus = QPixmap(QStringLiteral(":/icons/fugue/status.png"));
    m_pixWarningSmall = QPixmap(QStringLiteral(":/icons/fugue/exclamation-small.png"));
    m_pixNone = QPixmap(QStringLiteral(":/icons/fugue/none.png"));
    m_pixWarning = QPixmap(QStringLiteral(":/icons/fugue/exclamation.png"));
    m_pixError = QPixmap(QStringLiteral(":/icons/fugue/exclamation-red.png"));
    m_pixInfo = QPixmap(QStringLiteral(":/icons/fugue/information-white.png"));

    // Every ui-> access below depends on setupUi having built the form first.
    ui->setupUi(this);
    // Built here: the form cannot pass their constructor arguments.
    m_timeline = new Timeline(ui->splitter, QString(), nullptr);
    m_timeline->setObjectName(QStringLiteral("timeline"));
    ui->splitter->insertWidget(0, m_timeline);
    // Each slider is added to row `row` of the time grid and spans five columns; the start slider
    // steps a page by 1 with ticks below, and the stop slider steps by 30 with ticks above.
    const auto makeSlider = [this](const char* name, QSlider::TickPosition ticks, int pageStep, int row) {
        auto* slider = new TimerSingleSlider(Qt::Horizontal, 600, ui->grpTime);
        slider->setObjectName(QLatin1String(name));
        slider->setPageStep(pageStep);
        slider->setTickInterval(1);
        slider->setTickPosition(ticks);
        ui->gridLayout_time->addWidget(slider, row, 0, 1, 5);
        return slider;
    };
    m_sliderStart = makeSlider("sliderStart", QSlider::TicksBelow, 1, 4);
    m_sliderStop = makeSlider("sliderStop", QSlider::TicksAbove, 30, 5);
    // The pages scroll on a laptop's screen: the wheel over them must not change a station or a
    // serial the pointer only passes over.
    WheelGuard::install(ui->scrollAreaWidgetContents);
    // A recording's full description can be longer than the pages are wide; the combos elide it
    // rather than widen the pages (the summary below shows it whole).
    for (QComboBox* combo : {ui->primaryStationElecRefCombo, ui->magStationRefCombo, ui->remoteStationRefCombo}) {
        // The combo's size hint is based on 32 characters instead of its longest item, so a long
        // description cannot force the pages wider.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(32);
    }
    // The pages need most of the width; the map and timeline take the rest.
    ui->splitter_2->setStretchFactor(0, 1);
    // Index 1 is the pages pane (givePagesTheirWidth sets {map, pages}), so extra width goes 1:2
    // in its favour; the initial 300 for the map is later replaced by a restored state or by
    // givePagesTheirWidth.
    ui->splitter_2->setStretchFactor(1, 2);
    ui->splitter_2->setSizes({300, width() - 300});
    // These calls slot the timeline and the two code-built sliders into the form's tab chain:
    // timeStop, then start slider, then stop slider, then rdo50.
    setTabOrder(m_timeline, ui->map);
    setTabOrder(ui->timeStop, m_sliderStart);
    setTabOrder(m_sliderStart, m_sliderStop);
    setTabOrder(m_sliderStop, ui->rdo50);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    // The library's recordings as its view filters them, MT only; this proxy must not hide
    // rows of the project's own views.
    m_recordingProxy = new RecordingProxyModel(nullptr);
    m_recordingProxy->updateVisibility = false;
    // With no caller model, the proxy gets no source, the start index below is invalid, and the
    // wizard takes the no-recording path.
    if (model) {
        m_recordingProxy->setSourceModel(model->sourceModel());
        // Copying the caller's filter layers makes the wizard offer the same recordings the
        // library view shows; the MT layer is then set on top as this proxy's filter.
        m_recordingProxy->filterLayers = model->filterLayers;
    }
    // The layer has one criterion on RecordingTypeCol against REC_TYPE_MT; the wizard owns it and
    // deletes it after the proxy that uses it.
    m_mtLayer = new RecordingFilterLayer(QStringLiteral("MT recordings"));
    m_mtLayer->useType = NoUseType;
    m_mtLayer->criteria.append(FilterCriterion(1, FilterDataType(0), RC::RecordingTypeCol, EvaluatorTypes(2),
                                               QVariant::fromValue(REC_TYPE_MT)));
    m_recordingProxy->setFilter(m_mtLayer);

    // Persistent: building the map and timeline sorts this proxy, which moves the row.
    const QPersistentModelIndex start =
        index.isValid() && model
            ? QPersistentModelIndex(m_recordingProxy->mapFromSource(model->mapToSource(index.sibling(index.row(), 0))))
            : QPersistentModelIndex();
    // The start index is invalid when the given index is invalid, the model is null, or the row
    // has no counterpart in this proxy.
    if (!start.isValid()) {
        // Nothing behind the pages: the wizard builds no models and ends as soon as it runs.
        m_noRecording = true;
        // The warning is shown before returning, while m_noRecording keeps the destructor from
        // saving settings for a window that never laid out.
        VtExceptionHandler::presenter()->showWarning(this, tr("Recording not found"),
                                                     tr("Unable to find the requested recording for processing"));
        return;
    }
    // The title comes from the caller's index; later station changes replace it in
    // elecMapperIndexChanged.
    setWindowTitle(tr("Process Site Creation - ") + data(index, RC::StationName).toString());

    // The map reads its project folder from the parent widget; it is empty when the parent is no
    // ProjectFolderSource.
    ui->map->setProjectFolder(projectFolder());
    ui->map->setAcceptDrops(false);
    // The controller, in Selector mode, ties map and timeline to the MT proxy; it is parented to
    // the wizard but the destructor deletes it explicitly before the timeline.
    m_mapTimelineController =
        new MapTimelineController(ui->map, m_timeline, m_recordingProxy, MapTimelineController::Selector, this);

    // initModels fills m_primaryIndex, which every later step reads.
    initModels(m_recordingProxy, start);
    setupDataMappers();
    setupTimezoneControls();
    setupSignalSlots();
    setupUIComponents();
    loadSettings();

    // The primary mapper's current index was set before its currentIndexChanged was connected, so
    // that signal's handler is called here by hand to apply the start station.
    elecMapperIndexChanged(m_primaryIndex.row());
    resetMagChannelPage();
    initEleChannelPage();
}

// Teardown order matters: the controller is silenced and deleted before the timeline and proxies
// it watches, and m_mtLayer goes after m_recordingProxy, which filters with it.
DialogProcessSetupWizard::~DialogProcessSetupWizard() {
    // saveSettings is skipped in the no-recording case so that geometry from a window that never
    // laid out is not stored.
    if (!m_noRecording)
        saveSettings();
    // The map and timeline report while they are torn down: no one may listen by then.
    if (m_mapTimelineController) {
        m_mapTimelineController->blockSignals(true);
        disconnect(m_mapTimelineController, nullptr, this, nullptr);
    }
    disconnect(ui->map, nullptr, this, nullptr);
    // Deleting a parented QObject here removes it from the wizard's children, so Qt's child
    // cleanup does not delete it again.
    delete m_mapTimelineController;
    m_mapTimelineController = nullptr;
    delete m_timeline;
    m_timeline = nullptr;
    delete m_primaryProxy;
    delete m_magProxy;
    delete m_refProxy;
    delete m_recordingProxy;
    delete m_mtLayer;
    delete ui;
}

// With no recording, exec returns Rejected at once and the dialog is never shown.
int DialogProcessSetupWizard::exec() {
    if (m_noRecording) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

// The pages' width is fixed once, on first show, because only then do the splitter and screen
// sizes hold real values; m_pagesWidthPending is set when no splitter state could be restored.
void DialogProcessSetupWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_pagesWidthPending) {
        m_pagesWidthPending = false;
        givePagesTheirWidth();
    }
    // The reject is queued so that it runs after the show completes; this covers callers that use
    // show() instead of exec().
    if (m_noRecording)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// An empty result makes setupUIComponents skip loading robust templates.
QString DialogProcessSetupWizard::projectFolder() const {
    const auto* source = dynamic_cast<const ProjectFolderSource*>(parentWidget());
    return source ? source->projectFolder() : QString();
}

// ---------------------------------------------------------------- cells

QVariant DialogProcessSetupWizard::data(const QModelIndex& index, int column, int role) {
    // Reads another column of the same row; an invalid index yields an invalid QVariant.
    if (!index.isValid())
        return {};
    return index.sibling(index.row(), column).data(role);
}

// Reads the child cell at row/column under parent; a parent with no model yields an invalid
// QVariant.
QVariant DialogProcessSetupWizard::data(int row, int column, const QModelIndex& parent, int role) {
    if (!parent.model())
        return {};
    return parent.model()->index(row, column, parent).data(role);
}

// A recording's channels are the child rows of its column-0 cell. The ChannelMap maps a tag to a
// child row: for example, a tag mapped to 2 on a recording with 4 channels gives index(2, 0, rec).
// Any row that is negative or not below rowCount gives an invalid index.
QPersistentModelIndex DialogProcessSetupWizard::channelOf(const QModelIndex& recording, const QString& tag) {
    if (!recording.isValid())
        return {};
    const QModelIndex rec = recording.sibling(recording.row(), 0);
    const ChannelMap map = data(rec, RC::ChannelMapCol).value<ChannelMap>();
    const int row = map[tag.toStdString()];
    if (row < 0 || row >= rec.model()->rowCount(rec))
        return {};
    return QPersistentModelIndex(rec.model()->index(row, 0, rec));
}

// Unwinds any depth of proxy chain, such as primary proxy, then MT proxy, then the library's
// model, down to the base model's index.
QModelIndex DialogProcessSetupWizard::toSource(const QModelIndex& index) {
    QModelIndex i = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(i.model()))
        i = proxy->mapToSource(i);
    return i;
}

// Gives the recording's UniqueID, which the map/timeline controller uses to select an item.
QString DialogProcessSetupWizard::idOf(const QModelIndex& recording) const {
    return data(recording, RC::UniqueID).toString();
}

// The row of a recording in the unfiltered electric list, where the channel labels read
// their cells (warnings included).
QModelIndex DialogProcessSetupWizard::mapperRecording(const QModelIndex& recording) const {
    if (!recording.isValid() || !m_primaryProxy)
        return {};
    // Goes down to the base model, then up through m_recordingProxy and m_primaryProxy. The result
    // is invalid before initModels has built m_primaryProxy, or when the recording is filtered
    // out.
    return m_primaryProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(recording.sibling(recording.row(), 0))));
}

// Two indices from different proxies count as equal when they map to the same base-model cell.
bool DialogProcessSetupWizard::indicesEqual(const QModelIndex& a, const QModelIndex& b) const {
    const QModelIndex sa = toSource(a);
    const QModelIndex sb = toSource(b);
    return sa.row() == sb.row() && sa.column() == sb.column() && sa.internalPointer() == sb.internalPointer() &&
           sa.model() == sb.model();
}

// ---------------------------------------------------------------- construction

void DialogProcessSetupWizard::initModels(RecordingProxyModel* model, const QModelIndex& index) {
    // Each station proxy is a child of the wizard over the MT proxy; its current index is the
    // start recording mapped into it, and its combo lists LABEL_COLUMN.
    const auto make = [this, model, &index](ProcSetupProxyModel*& proxy, QPersistentModelIndex& current,
                                            QComboBox* combo) {
        proxy = new ProcSetupProxyModel(m_processType, this);
        proxy->setSourceModel(model);
        current = proxy->mapFromSource(index);
        combo->setModel(proxy);
        combo->setModelColumn(ProcSetupProxyModel::LABEL_COLUMN);
    };
    make(m_primaryProxy, m_primaryIndex, ui->primaryStationElecRefCombo);
    make(m_magProxy, m_magIndex, ui->magStationRefCombo);
    make(m_refProxy, m_refIndex, ui->remoteStationRefCombo);
    // The Hz source starts on the primary station; elecMapperIndexChanged re-derives it on every
    // station change.
    m_hzIndex = m_primaryIndex;
    // All three proxies are built the same way over one source, so the primary row puts every
    // combo on the start recording.
    for (QComboBox* combo : {ui->primaryStationElecRefCombo, ui->magStationRefCombo, ui->remoteStationRefCombo})
        combo->setCurrentIndex(m_primaryIndex.row());
}

void DialogProcessSetupWizard::setupDataMappers() {
    // One delegate serves the primary, Ex/Ey and per-channel mappings; the magnetic and reference
    // mappers' own widget mappings use the default delegate.
    auto* delegate = new LabelDelegate(this);
    const auto mapper = [this](QAbstractItemModel* model, LabelDelegate* d) {
        auto* m = new QDataWidgetMapper(this);
        m->setModel(model);
        if (d)
            m->setItemDelegate(d);
        return m;
    };
    m_primaryMapper = mapper(m_primaryProxy, delegate);
    m_primaryMapper->addMapping(ui->primaryStationLabel, ProcSetupProxyModel::LABEL_COLUMN);
    // With a property name, the cell is written to that property instead of the default one:
    // HasE1E2 drives the button's enabled state and HasE3E4 its visibility.
    m_primaryMapper->addMapping(ui->e1e2PrimarySelectRadioBtn, RC::HasE1E2, "enabled");
    m_primaryMapper->addMapping(ui->e3e4PrimarySelectRadioBtn, RC::HasE3E4, "visible");
    m_primaryMapper->setCurrentIndex(m_primaryIndex.row());

    m_exMapper = mapper(m_primaryProxy, delegate);
    // Rooted at the primary recording, the Ex and Ey mappers' rows are that recording's channel
    // rows, whose dipole length and resistance columns feed the labels.
    m_exMapper->setRootIndex(m_primaryIndex);
    m_exMapper->addMapping(ui->exLengthLabel, CC::ChanDipoleLength);
    m_exMapper->addMapping(ui->potResExNorthLabel, CC::ChanPositiveResistance);
    m_exMapper->addMapping(ui->potResExSouthLabel, CC::ChanNegativeResistance);
    m_eyMapper = mapper(m_primaryProxy, delegate);
    m_eyMapper->setRootIndex(m_primaryIndex);
    m_eyMapper->addMapping(ui->eyLengthLabel, CC::ChanDipoleLength);
    m_eyMapper->addMapping(ui->potResEyEastLabel, CC::ChanPositiveResistance);
    m_eyMapper->addMapping(ui->potResEyWestLabel, CC::ChanNegativeResistance);

    m_magMapper = mapper(m_magProxy, nullptr);
    m_magMapper->addMapping(ui->magBandGroupBox, RC::HasMagnetic, "visible");
    m_magMapper->addMapping(ui->magBand1Frame, RC::HasH1H2, "enabled");
    m_magMapper->addMapping(ui->magBand2Frame, RC::HasH4H5, "visible");
    m_magMapper->addMapping(ui->magChannelsLabel, ProcSetupProxyModel::LABEL_COLUMN, "text");
    m_magMapper->addMapping(ui->useMagBand1Radio, RC::HasH1H2, "enabled");
    m_magMapper->addMapping(ui->useMagBand2Radio, RC::HasH4H5, "visible");
    // The mapper and m_magIndex both start on the combo's current row, which initModels set to the
    // start recording.
    m_magMapper->setCurrentIndex(ui->magStationRefCombo->currentIndex());
    m_magIndex = m_magProxy->index(ui->magStationRefCombo->currentIndex(), 0);
    // Magnetic-page mappings exist for nine channel tags; the reference page below gets six, built
    // with the flag set to true.
    for (const char* n : {"1", "2", "3", "4", "5", "6", "x", "y", "z"})
        initMagChMapping(QLatin1String(n), delegate, false);
    updateMagMappings();

    m_refMapper = mapper(m_refProxy, nullptr);
    m_refMapper->addMapping(ui->refChannelsLabel, ProcSetupProxyModel::LABEL_COLUMN, "text");
    m_refMapper->addMapping(ui->magReferencePage, RC::HasMagnetic, "visible");
    m_refMapper->addMapping(ui->useMagneticRefRadio, RC::HasMagnetic, "visible");
    m_refMapper->addMapping(ui->refBand1Frame, RC::HasH1H2, "enabled");
    m_refMapper->addMapping(ui->refBand2Frame, RC::HasH4H5, "visible");
    m_refMapper->addMapping(ui->eRefChannelSelectGroupBox, RC::HasElectric, "visible");
    m_refMapper->addMapping(ui->frameRxRyE1E2, RC::HasE1E2, "enabled");
    m_refMapper->addMapping(ui->frameRxRyE3E4, RC::HasE3E4, "visible");
    m_refMapper->setCurrentIndex(ui->remoteStationRefCombo->currentIndex());
    m_refIndex = m_refProxy->index(ui->remoteStationRefCombo->currentIndex(), 0);
    for (const char* n : {"1", "2", "4", "5", "x", "y"})
        initMagChMapping(QLatin1String(n), delegate, true);
    updateReferenceMappings();

    // A combo change moves its mapper, and the mapper's currentIndexChanged runs the matching
    // handler; picking a station therefore ends in elecMapperIndexChanged, magMapperIndexChanged
    // or refMapperIndexChanged.
    connect(ui->primaryStationElecRefCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), m_primaryMapper,
            &QDataWidgetMapper::setCurrentIndex);
    connect(ui->magStationRefCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), m_magMapper,
            &QDataWidgetMapper::setCurrentIndex);
    connect(ui->remoteStationRefCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), m_refMapper,
            &QDataWidgetMapper::setCurrentIndex);
    connect(m_primaryMapper, &QDataWidgetMapper::currentIndexChanged, this,
            &DialogProcessSetupWizard::elecMapperIndexChanged);
    connect(m_magMapper, &QDataWidgetMapper::currentIndexChanged, this,
            &DialogProcessSetupWizard::magMapperIndexChanged);
    connect(m_refMapper, &QDataWidgetMapper::currentIndexChanged, this,
            &DialogProcessSetupWizard::refMapperIndexChanged);
    connect(m_mapTimelineController, &MapTimelineController::itemSelected, this,
            &DialogProcessSetupWizard::mapSelectionChanged);
}

// A missing zone or a zone equal to UTC forces UTC-only mode: offset 0, UTC checked and the local
// radio disabled. Otherwise the local radio shows the closest city's zone name, or the zone id
// when the city has none, plus the offset text.
void DialogProcessSetupWizard::setupTimezoneControls() {
    m_siteTimeZone = data(m_primaryIndex, RC::Timezone, Qt::UserRole).value<QTimeZone>();
    m_utcOffset = data(m_primaryIndex, RC::TimezoneOffset, Qt::UserRole).toInt();
    if (!m_siteTimeZone.isValid() || m_siteTimeZone == QTimeZone(0)) {
        m_siteTimeZone = QTimeZone(0);
        m_utcOffset = 0;
        // The blocker keeps checking the radio from running timeZoneChanged while the controls are
        // being set up.
        const QSignalBlocker block(ui->timeZoneButtonGroup);
        ui->radioUTC->setChecked(true);
        ui->radioLocal->setEnabled(false);
    } else {
        const Geoname city = data(m_primaryIndex, RC::ClosestCity, Qt::UserRole).value<Geoname>();
        const QString zoneName = city.timeZone.isEmpty() ? QString::fromLatin1(m_siteTimeZone.id()) : city.timeZone;
        ui->radioLocal->setText(tr("Site time zone: ") + zoneName + QLatin1Char(' ') + gpsOffsetText(m_utcOffset));
        ui->radioLocal->setEnabled(true);
        const QSignalBlocker block(ui->timeZoneButtonGroup);
        ui->radioLocal->setChecked(true);
    }
    // Editors hold clock time marked UTC; local mode relabels it with the site offset.
    ui->timeStart->setTimeSpec(Qt::UTC);
    ui->timeStop->setTimeSpec(Qt::UTC);
    // The recording span is kept in UTC; sun times are computed only when both the start and the
    // location are valid, and are left empty otherwise.
    m_recStart = data(m_primaryIndex, RC::StartDateTime, Qt::UserRole).toDateTime().toUTC();
    m_recStop = data(m_primaryIndex, RC::StopDateTime, Qt::UserRole).toDateTime().toUTC();
    m_sunText.clear();
    const QGeoCoordinate where = data(m_primaryIndex, RC::Location, Qt::UserRole).value<QGeoCoordinate>();
    if (m_recStart.isValid() && where.isValid())
        m_sunText = sunTimesText(where.latitude(), where.longitude(), m_utcOffset, m_recStart);
}

void DialogProcessSetupWizard::setupSignalSlots() {
    // Each serial change refreshes its calibration button's icon.
    connect(ui->exCalSerialSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { updateElecCalIcon(ui->exCalToolBtn, v); });
    connect(ui->eyCalSerialSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { updateElecCalIcon(ui->eyCalToolBtn, v); });
    connect(ui->primaryStationEditButton, &QPushButton::clicked, this, &DialogProcessSetupWizard::editElecSerialNumbers);
    connect(ui->primaryStationSaveButton, &QPushButton::clicked, this, &DialogProcessSetupWizard::saveElecSerialNumbers);
    connect(ui->exCalToolBtn, &QToolButton::clicked, this, [this] { showPlot(ui->exCalSerialSpinBox->value()); });
    connect(ui->eyCalToolBtn, &QToolButton::clicked, this, [this] { showPlot(ui->eyCalSerialSpinBox->value()); });
    // Cancel leaves edit mode and restores both spin boxes from the serials shown in the labels,
    // discarding unsaved edits.
    connect(ui->primaryStationCancelButton, &QPushButton::clicked, this, [this] {
        ui->primaryStationStackedWidget->setCurrentIndex(0);
        ui->exCalSerialSpinBox->setValue(ui->exSerialLbl->text().toInt());
        ui->eyCalSerialSpinBox->setValue(ui->eySerialLbl->text().toInt());
        toggleNavButtons(true);
    });
    connect(ui->manualPrimarySelectBtn, &QPushButton::clicked, this,
            &DialogProcessSetupWizard::selectCustomElectricChannels);
    const auto toggled = QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled);
    connect(ui->eChannelSelectionButtonGroup, toggled, this, &DialogProcessSetupWizard::eleChannelBandChanged);
    // The guard handles only the first mapUpdated: station roles are drawn and the primary
    // recording is selected once the map has loaded.
    connect(ui->map, &Map::mapUpdated, this, [this] {
        if (m_mapReady)
            return;
        m_mapReady = true;
        refreshStationRoles();
        m_mapTimelineController->selectItem(idOf(m_primaryIndex));
    });
    connect(ui->magChannelSourceButtonGroup, toggled, this, &DialogProcessSetupWizard::magneticSourceChanged);
    connect(ui->manulMagSelectBtn, &QPushButton::clicked, this, &DialogProcessSetupWizard::selectCustomMagChannels);
    connect(ui->magChannelSelectionButtonGroup, toggled, this, &DialogProcessSetupWizard::magChannelBandChanged);
    connect(ui->refRecSource, toggled, this, &DialogProcessSetupWizard::referenceSourceChanged);
    connect(ui->localRefTypeButtonGroup, toggled, this, &DialogProcessSetupWizard::localReferenceTypeChanged);
    connect(ui->remoteRefTypeButtonGroup, toggled, this, &DialogProcessSetupWizard::remoteReferenceTypeChanged);
    connect(ui->remoteElecChannelsButtonGroup, toggled, this, &DialogProcessSetupWizard::remoteRefEChannelChanged);
    connect(ui->manualEleRefSelectBtn, &QPushButton::clicked, this,
            &DialogProcessSetupWizard::selectCustomElecRefChannels);
    connect(ui->remoteMagChannelsButtonGroup, toggled, this, &DialogProcessSetupWizard::remoteRefHChannelChanged);
    connect(ui->manualRefMagSelectBtn, &QPushButton::clicked, this,
            &DialogProcessSetupWizard::selectCustomMagRefChannels);
    connect(ui->timeStart, &QDateTimeEdit::dateTimeChanged, this, &DialogProcessSetupWizard::startTimeChanged);
    connect(ui->timeStop, &QDateTimeEdit::dateTimeChanged, this, &DialogProcessSetupWizard::stopTimeChanged);
    connect(m_sliderStart, &QSlider::valueChanged, this, &DialogProcessSetupWizard::startSliderChanged);
    connect(m_sliderStop, &QSlider::valueChanged, this, &DialogProcessSetupWizard::stopSliderChanged);
    connect(ui->timeZoneButtonGroup, toggled, this, &DialogProcessSetupWizard::timeZoneChanged);
    // Next is enabled only while the results name is non-empty; this runs on each text change.
    connect(ui->resultsNameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->buttonNext->setEnabled(!text.isEmpty()); });
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &DialogProcessSetupWizard::wizardPageChanged);
    connect(ui->buttonNext, &QPushButton::clicked, this, &DialogProcessSetupWizard::nextClicked);
    connect(ui->buttonBack, &QPushButton::clicked, this, &DialogProcessSetupWizard::backClicked);
    connect(ui->primaryStationElecMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::morePrimary);
    connect(ui->magChannelSelectedMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::moreMagnetic);
    connect(ui->referenceChannelsMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::moreReference);
    connect(ui->processingTimeframeMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::moreTimeframe);

    // WindowShortcut makes each key act anywhere in the wizard's window. Escape closes, Enter and
    // Return both move forward, and Backspace moves back.
    const auto shortcut = [this](const QKeySequence& keys) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        return s;
    };
    connect(shortcut(QKeySequence(Qt::Key_Escape)), &QShortcut::activated, this, &QDialog::close);
    connect(shortcut(QKeySequence(Qt::Key_Enter)), &QShortcut::activated, this,
            &DialogProcessSetupWizard::rightKeyClicked);
    connect(shortcut(QKeySequence(Qt::Key_Return)), &QShortcut::activated, this,
            &DialogProcessSetupWizard::rightKeyClicked);
    connect(shortcut(QKeySequence(Qt::Key_Backspace)), &QShortcut::activated, this,
            &DialogProcessSetupWizard::leftKeyClicked);
}

// The wizard opens on the electric page with each manual-selection widget hidden.
void DialogProcessSetupWizard::setupUIComponents() {
    ui->stackedWidget->setCurrentIndex(ElectricPage);
    ui->refbandStackedWidget->setCurrentIndex(0);
    ui->primaryStationStackedWidget->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->manualRefSelectRadioBtn, ui->manualMagSelectionFrame,
                                                      ui->manualRefSelectionFrame, ui->frameRxRyManual})
        w->hide();
    ui->resultsNameEdit->setRegExpValidator(QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive));
    ui->resultsNameEdit->setValidatorToolTip(VALID_NAME_MESSAGE);
    // For white-noise processing, the electric group shows an icon and a tooltip stating the fixed
    // 100 m dipole length, which 'g' with 6 digits prints as "100".
    if (m_processType == PROCESS_WHITE_NOISE) {
        ui->eChannelDetailGroupBox->enableIconDisplay(true);
        ui->eChannelDetailGroupBox->setToolTip(
            tr("Dipole length is set to %1 m during White Noise processing.").arg(100.0, 0, 'g', 6));
    } else {
        ui->eChannelDetailGroupBox->enableIconDisplay(false);
        ui->eChannelDetailGroupBox->setToolTip(QString());
    }
    ui->e1e2PrimarySelectRadioBtn->setChecked(true);
    ui->manualPrimarySelectRadioBtn->hide();
    const QString folder = projectFolder();
    if (!folder.isEmpty()) {
        // A failure to load templates is only logged, so a damaged template file cannot stop the
        // wizard from opening.
        try {
            ui->robustTemplateMan->loadRobustTemplates(folder);
        } catch (...) {
            // A damaged template file leaves the list empty; processing goes on without templates.
            qWarning() << "Robust templates not loaded from" << folder;
        }
    }
    ui->robustGrpBox->enableIconDisplay(true);
    ui->robustGrpBox->setToolTip(
        tr("Changes made to the robust templates are temporary and will only be applied to this process."));
    // Robust templates start enabled only when at least one template was loaded.
    ui->enableRobustTemplatesChkBox->setChecked(!ui->robustTemplateMan->getRobusts().empty());
    ui->robustTemplateMan->setEnabled(ui->enableRobustTemplatesChkBox->isChecked());
}

// The saved position is applied only if it lies on an existing screen. m_pagesWidthPending becomes
// true when a stored pages-splitter state fails to restore, so showEvent recomputes the widths.
void DialogProcessSetupWizard::loadSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(SETTINGS_GROUP));
    if (settings.contains(QStringLiteral("size")))
        resize(settings.value(QStringLiteral("size")).toSize());
    if (settings.contains(QStringLiteral("position"))) {
        const QPoint p = settings.value(QStringLiteral("position")).toPoint();
        if (VeltropUtil::pointExistsInScreenGeometry(p))
            move(p);
    }
    if (settings.contains(QStringLiteral("splitter1Size")))
        ui->splitter->restoreState(settings.value(QStringLiteral("splitter1Size")).toByteArray());
    if (settings.contains(QStringLiteral("splitter2Size")))
        m_pagesWidthPending = !ui->splitter_2->restoreState(settings.value(QStringLiteral("splitter2Size")).toByteArray());
    settings.endGroup();
    // Next stays on a laptop's screen.
    screenfit::fitIntoScreen(this);
    settings.beginGroup(QLatin1String(COMB_GROUP));
    ui->rdo50->setChecked(settings.value(QStringLiteral("rdo50"), false).toBool());
    ui->rdo60->setChecked(settings.value(QStringLiteral("rdo60"), false).toBool());
    // rdoNone wins when it was stored as checked or when neither rdo50 nor rdo60 is; with no
    // stored values, all read false and rdoNone is checked.
    if (settings.value(QStringLiteral("rdoNone"), false).toBool() ||
        (!ui->rdo50->isChecked() && !ui->rdo60->isChecked()))
        ui->rdoNone->setChecked(true);
    settings.endGroup();
}

namespace {
// The map and timeline beside the pages are not narrowed below this.
constexpr int kMapWidth = 280;
} // namespace

// The pages take the width their content and the summary need, a vertical scroll bar included, so
// nothing on them hides behind a horizontal scroll bar; the wizard widens for it as far as the
// screen allows, and the map and timeline keep the rest.
void DialogProcessSetupWizard::givePagesTheirWidth() {
    // needed is the larger of the scroll content's minimum width plus both frame edges and a
    // vertical scroll bar, and the summary frame's minimum width. For example, 500 + 2·1 + 15 =
    // 517 against a 450 frame gives 517.
    QSplitter* splitter = ui->splitter_2;
    const int needed = std::max(ui->scrollAreaWidgetContents->minimumSizeHint().width() +
                                    2 * ui->scrollArea->frameWidth() +
                                    ui->scrollArea->verticalScrollBar()->sizeHint().width(),
                                ui->frame_4->minimumSizeHint().width());
    int total = splitter->width() - splitter->handleWidth();
    const QRect area = screenfit::areaFor(this);
    // The wizard grows only by the shortfall against needed plus kMapWidth, capped by the room
    // left on the screen; an empty screen area gives 0, so nothing grows.
    const int grow = std::min(needed + kMapWidth - total,
                              area.isEmpty() ? 0 : area.width() - screenfit::kFrameWidth - width());
    if (grow > 0) {
        resize(width() + grow, height());
        if (x() + width() + screenfit::kFrameWidth > area.right() + 1)
            move(std::max(area.left(), area.right() + 1 - width() - screenfit::kFrameWidth), y());
        // Activating the layout resizes the splitter at once, so total is measured again after the
        // window grows.
        layout()->activate();
        total = splitter->width() - splitter->handleWidth();
    }
    if (total <= 0)
        return;
    // The pages get at least needed or two thirds, but the map always keeps min(280, total/4).
    // With total 900 and needed 517: max(517, 600) = 600, and the cap is 900 − 225 = 675, so the
    // pages get 600. With total 600: max(517, 400) = 517, and the cap is 600 − 150 = 450, so the
    // pages get 450.
    const int pages = std::min(std::max(needed, total * 2 / 3), total - std::min(kMapWidth, total / 4));
    splitter->setSizes({total - pages, pages});
}

// These keys mirror loadSettings; this runs from the destructor only when a recording was found.
void DialogProcessSetupWizard::saveSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(SETTINGS_GROUP));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("position"), pos());
    settings.setValue(QStringLiteral("splitter1Size"), ui->splitter->saveState());
    settings.setValue(QStringLiteral("splitter2Size"), ui->splitter_2->saveState());
    settings.endGroup();
    settings.beginGroup(QLatin1String(COMB_GROUP));
    settings.setValue(QStringLiteral("rdo50"), ui->rdo50->isChecked());
    settings.setValue(QStringLiteral("rdo60"), ui->rdo60->isChecked());
    settings.setValue(QStringLiteral("rdoNone"), ui->rdoNone->isChecked());
    settings.endGroup();
}

// On a new primary station, the Ex/Ey mappers are re-rooted, any hand-picked Ex/Ey channels are
// dropped, and the E1E2 pair is preferred over E3E4.
void DialogProcessSetupWizard::elecMapperIndexChanged(int row) {
    m_primaryIndex = m_primaryProxy->index(row, 0);
    m_exMapper->setRootIndex(m_primaryIndex);
    m_eyMapper->setRootIndex(m_primaryIndex);
    setWindowTitle(tr("Process Site Creation - ") + data(m_primaryIndex, RC::StationName).toString());
    dropHandPick(ui->manualPrimarySelectRadioBtn, {Ex, Ey});
    QAbstractButton* pair = nullptr;
    if (data(m_primaryIndex, RC::HasE1E2).toBool())
        pair = ui->e1e2PrimarySelectRadioBtn;
    else if (data(m_primaryIndex, RC::HasE3E4).toBool())
        pair = ui->e3e4PrimarySelectRadioBtn;
    if (pair) {
        if (pair->isChecked())
            eleChannelBandChanged(pair, true); // checking it again would not re-apply the pair
        else
            pair->setChecked(true);
    } else {
        // No pair on this station: none of the previous station's channels may stay active or shown.
        m_channelIndices.remove(Ex);
        m_channelIndices.remove(Ey);
        updateElecMappings();
    }
    ui->manualPrimarySelectRadioBtn->hide();
    // Hz follows the primary station when it has an H3 channel; otherwise there is no Hz source
    // and the label reads N/A.
    m_hzIndex = m_primaryProxy->index(row, 0);
    if (data(m_hzIndex, RC::HasH3).toBool()) {
        m_hzSourceMode = HZ_PRIMARY_STATION;
        ui->hzSourceLabel->setText(data(m_hzIndex, RC::UniqueID).toString());
    } else {
        m_hzSourceMode = HZ_NONE;
        ui->hzSourceLabel->setText(tr("N/A"));
    }
    // The magnetic source is reset to the primary station's channels, and the time-zone controls
    // are re-read for the new station.
    magneticSourceChanged(ui->usePrimaryMagChannelsRadio, true);
    setupTimezoneControls();
    refreshElePageUI();
}

// Showing a page resets the page after it and initialises the page itself. For example, going back
// to the electric page discards the magnetic choices, and entering the reference page resets the
// timeframe.
void DialogProcessSetupWizard::wizardPageChanged(int index) {
    switch (index) {
    case ElectricPage:
        resetMagChannelPage();
        initEleChannelPage();
        break;
    case MagneticPage:
        resetRefChannelPage();
        initMagChannelPage();
        break;
    case ReferencePage:
        resetTimeframe();
        initRefChannelPage();
        break;
    case TimeframePage:
        initTimeframePage();
        break;
    case OtherParamsPage:
        initOtherParamsPage();
        break;
    default:
        qWarning() << "Unknown Process page Index";
        break;
    }
}
