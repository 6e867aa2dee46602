#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "calibration/CalibrationMetaTypes.h"
#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "filters/RecordingFilterLayer.h"
#include "maps/Geoname.h"
#include "maps/VtProcSetupMapItem.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/Timeline.h"
#include "setup/DialogExEyChannelSelection.h"
#include "setup/DialogMagSelection.h"
#include "setup/LabelDelegate.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/ProjectFolderSource.h"
#include "setup/RowValue.h"
#include "setup/WizardMoreDialog.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/recording/ChannelMap.h"

#include <QAbstractProxyModel>
#include <QDebug>
#include <QLocale>
#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QGeoCoordinate>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;
using RowValue::schemeOf;
using namespace TimeframeRules;

namespace {
constexpr double DEG_TO_RAD = 0.017453292519943295; // pi / 180
const char* const SETTINGS_GROUP = "DialogProcessSetupWizard";
const char* const COMB_GROUP = "combFilter";
constexpr int PAGE_COUNT = 5;
} // namespace

// Placeholder of the maker's support site, like the organisation domain of the core.
const char* const DialogProcessSetupWizard::SupportAddress = "support.example.org";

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

    ui->setupUi(this);
    // Built here: the form cannot pass their constructor arguments.
    m_timeline = new Timeline(ui->splitter, QString(), nullptr);
    m_timeline->setObjectName(QStringLiteral("timeline"));
    ui->splitter->insertWidget(0, m_timeline);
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
    // A recording's full description can be longer than the pages are wide; the combos elide it
    // rather than widen the pages (the summary below shows it whole).
    for (QComboBox* combo : {ui->primaryStationElecRefCombo, ui->magStationRefCombo, ui->remoteStationRefCombo}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(32);
    }
    // The pages need most of the width; the map and timeline take the rest.
    ui->splitter_2->setStretchFactor(0, 1);
    ui->splitter_2->setStretchFactor(1, 2);
    ui->splitter_2->setSizes({300, width() - 300});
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
    if (model) {
        m_recordingProxy->setSourceModel(model->sourceModel());
        m_recordingProxy->filterLayers = model->filterLayers;
    }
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
    if (!start.isValid()) {
        // Nothing behind the pages: the wizard builds no models and ends as soon as it runs.
        m_noRecording = true;
        VtExceptionHandler::presenter()->showWarning(this, tr("Recording not found"),
                                                     tr("Unable to find the requested recording for processing"));
        return;
    }
    setWindowTitle(tr("Process Site Creation - ") + data(index, RC::StationName).toString());

    ui->map->setProjectFolder(projectFolder());
    ui->map->setAcceptDrops(false);
    m_mapTimelineController =
        new MapTimelineController(ui->map, m_timeline, m_recordingProxy, MapTimelineController::Selector, this);

    initModels(m_recordingProxy, start);
    setupDataMappers();
    setupTimezoneControls();
    setupSignalSlots();
    setupUIComponents();
    loadSettings();

    elecMapperIndexChanged(m_primaryIndex.row());
    resetMagChannelPage();
    initEleChannelPage();
}

DialogProcessSetupWizard::~DialogProcessSetupWizard() {
    if (!m_noRecording)
        saveSettings();
    // The map and timeline report while they are torn down: no one may listen by then.
    if (m_mapTimelineController) {
        m_mapTimelineController->blockSignals(true);
        disconnect(m_mapTimelineController, nullptr, this, nullptr);
    }
    disconnect(ui->map, nullptr, this, nullptr);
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

int DialogProcessSetupWizard::exec() {
    if (m_noRecording) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void DialogProcessSetupWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_pagesWidthPending) {
        m_pagesWidthPending = false;
        givePagesTheirWidth();
    }
    if (m_noRecording)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

QString DialogProcessSetupWizard::projectFolder() const {
    const auto* source = dynamic_cast<const ProjectFolderSource*>(parentWidget());
    return source ? source->projectFolder() : QString();
}

// ---------------------------------------------------------------- cells

QVariant DialogProcessSetupWizard::data(const QModelIndex& index, int column, int role) {
    if (!index.isValid())
        return {};
    return index.sibling(index.row(), column).data(role);
}

QVariant DialogProcessSetupWizard::data(int row, int column, const QModelIndex& parent, int role) {
    if (!parent.model())
        return {};
    return parent.model()->index(row, column, parent).data(role);
}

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

QModelIndex DialogProcessSetupWizard::toSource(const QModelIndex& index) {
    QModelIndex i = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(i.model()))
        i = proxy->mapToSource(i);
    return i;
}

QString DialogProcessSetupWizard::idOf(const QModelIndex& recording) const {
    return data(recording, RC::UniqueID).toString();
}

// The row of a recording in the unfiltered electric list, where the channel labels read
// their cells (warnings included).
QModelIndex DialogProcessSetupWizard::mapperRecording(const QModelIndex& recording) const {
    if (!recording.isValid() || !m_primaryProxy)
        return {};
    return m_primaryProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(recording.sibling(recording.row(), 0))));
}

bool DialogProcessSetupWizard::indicesEqual(const QModelIndex& a, const QModelIndex& b) const {
    const QModelIndex sa = toSource(a);
    const QModelIndex sb = toSource(b);
    return sa.row() == sb.row() && sa.column() == sb.column() && sa.internalPointer() == sb.internalPointer() &&
           sa.model() == sb.model();
}

// ---------------------------------------------------------------- construction

void DialogProcessSetupWizard::initModels(RecordingProxyModel* model, const QModelIndex& index) {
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
    m_hzIndex = m_primaryIndex;
    for (QComboBox* combo : {ui->primaryStationElecRefCombo, ui->magStationRefCombo, ui->remoteStationRefCombo})
        combo->setCurrentIndex(m_primaryIndex.row());
}

void DialogProcessSetupWizard::setupDataMappers() {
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
    m_primaryMapper->addMapping(ui->e1e2PrimarySelectRadioBtn, RC::HasE1E2, "enabled");
    m_primaryMapper->addMapping(ui->e3e4PrimarySelectRadioBtn, RC::HasE3E4, "visible");
    m_primaryMapper->setCurrentIndex(m_primaryIndex.row());

    m_exMapper = mapper(m_primaryProxy, delegate);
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
    m_magMapper->setCurrentIndex(ui->magStationRefCombo->currentIndex());
    m_magIndex = m_magProxy->index(ui->magStationRefCombo->currentIndex(), 0);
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

void DialogProcessSetupWizard::setupTimezoneControls() {
    m_siteTimeZone = data(m_primaryIndex, RC::Timezone, Qt::UserRole).value<QTimeZone>();
    m_utcOffset = data(m_primaryIndex, RC::TimezoneOffset, Qt::UserRole).toInt();
    if (!m_siteTimeZone.isValid() || m_siteTimeZone == QTimeZone(0)) {
        m_siteTimeZone = QTimeZone(0);
        m_utcOffset = 0;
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
    m_recStart = data(m_primaryIndex, RC::StartDateTime, Qt::UserRole).toDateTime().toUTC();
    m_recStop = data(m_primaryIndex, RC::StopDateTime, Qt::UserRole).toDateTime().toUTC();
    m_sunText.clear();
    const QGeoCoordinate where = data(m_primaryIndex, RC::Location, Qt::UserRole).value<QGeoCoordinate>();
    if (m_recStart.isValid() && where.isValid())
        m_sunText = sunTimesText(where.latitude(), where.longitude(), m_utcOffset, m_recStart);
}

void DialogProcessSetupWizard::setupSignalSlots() {
    connect(ui->exCalSerialSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { updateElecCalIcon(ui->exCalToolBtn, v); });
    connect(ui->eyCalSerialSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { updateElecCalIcon(ui->eyCalToolBtn, v); });
    connect(ui->primaryStationEditButton, &QPushButton::clicked, this, &DialogProcessSetupWizard::editElecSerialNumbers);
    connect(ui->primaryStationSaveButton, &QPushButton::clicked, this, &DialogProcessSetupWizard::saveElecSerialNumbers);
    connect(ui->exCalToolBtn, &QToolButton::clicked, this, [this] { showPlot(ui->exCalSerialSpinBox->value()); });
    connect(ui->eyCalToolBtn, &QToolButton::clicked, this, [this] { showPlot(ui->eyCalSerialSpinBox->value()); });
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
    connect(ui->resultsNameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->buttonNext->setEnabled(!text.isEmpty()); });
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &DialogProcessSetupWizard::wizardPageChanged);
    connect(ui->buttonNext, &QPushButton::clicked, this, &DialogProcessSetupWizard::nextClicked);
    connect(ui->buttonBack, &QPushButton::clicked, this, &DialogProcessSetupWizard::backClicked);
    connect(ui->primaryStationElecMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::morePrimary);
    connect(ui->magChannelSelectedMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::moreMagnetic);
    connect(ui->referenceChannelsMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::moreReference);
    connect(ui->processingTimeframeMoreButton, &QToolButton::clicked, this, &DialogProcessSetupWizard::moreTimeframe);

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

void DialogProcessSetupWizard::setupUIComponents() {
    ui->stackedWidget->setCurrentIndex(ElectricPage);
    ui->refbandStackedWidget->setCurrentIndex(0);
    ui->primaryStationStackedWidget->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->manualRefSelectRadioBtn, ui->manualMagSelectionFrame,
                                                      ui->manualRefSelectionFrame, ui->frameRxRyManual})
        w->hide();
    ui->resultsNameEdit->setRegExpValidator(QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive));
    ui->resultsNameEdit->setValidatorToolTip(VALID_NAME_MESSAGE);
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
    ui->enableRobustTemplatesChkBox->setChecked(!ui->robustTemplateMan->getRobusts().empty());
    ui->robustTemplateMan->setEnabled(ui->enableRobustTemplatesChkBox->isChecked());
}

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
    fitIntoScreen();
    settings.beginGroup(QLatin1String(COMB_GROUP));
    ui->rdo50->setChecked(settings.value(QStringLiteral("rdo50"), false).toBool());
    ui->rdo60->setChecked(settings.value(QStringLiteral("rdo60"), false).toBool());
    if (settings.value(QStringLiteral("rdoNone"), false).toBool() ||
        (!ui->rdo50->isChecked() && !ui->rdo60->isChecked()))
        ui->rdoNone->setChecked(true);
    settings.endGroup();
}

namespace {
// Room a window manager's title bar and borders take around the wizard.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
// The map and timeline beside the pages are not narrowed below this.
constexpr int kMapWidth = 280;
} // namespace

// The screen's free area the wizard opens on, the screen of the window it belongs to.
QRect DialogProcessSetupWizard::screenArea() const {
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : this;
    const QScreen* screen = anchor->screen();
    return screen ? screen->availableGeometry() : QRect();
}

// The form's size, or a stored one from a larger screen, may not fit a laptop's screen: the wizard
// then takes the screen's free area less room for the window manager's frame, so Next stays on it.
void DialogProcessSetupWizard::fitIntoScreen() {
    const QRect area = screenArea();
    if (area.isEmpty())
        return;
    const QSize room(area.width() - kFrameWidth, area.height() - kFrameHeight);
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    // A stored position keeps the wizard where the user put it, pulled back inside the screen.
    if (testAttribute(Qt::WA_Moved))
        move(std::max(area.left(), std::min(x(), area.right() + 1 - width() - kFrameWidth)),
             std::max(area.top(), std::min(y(), area.bottom() + 1 - height() - kFrameHeight)));
}

// The pages take the width their content and the summary need, a vertical scroll bar included, so
// nothing on them hides behind a horizontal scroll bar; the wizard widens for it as far as the
// screen allows, and the map and timeline keep the rest.
void DialogProcessSetupWizard::givePagesTheirWidth() {
    QSplitter* splitter = ui->splitter_2;
    const int needed = std::max(ui->scrollAreaWidgetContents->minimumSizeHint().width() +
                                    2 * ui->scrollArea->frameWidth() +
                                    ui->scrollArea->verticalScrollBar()->sizeHint().width(),
                                ui->frame_4->minimumSizeHint().width());
    int total = splitter->width() - splitter->handleWidth();
    const QRect area = screenArea();
    const int grow = std::min(needed + kMapWidth - total, area.isEmpty() ? 0 : area.width() - kFrameWidth - width());
    if (grow > 0) {
        resize(width() + grow, height());
        if (x() + width() + kFrameWidth > area.right() + 1)
            move(std::max(area.left(), area.right() + 1 - width() - kFrameWidth), y());
        layout()->activate();
        total = splitter->width() - splitter->handleWidth();
    }
    if (total <= 0)
        return;
    const int pages = std::min(std::max(needed, total * 2 / 3), total - std::min(kMapWidth, total / 4));
    splitter->setSizes({total - pages, pages});
}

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

void DialogProcessSetupWizard::elecMapperIndexChanged(int row) {
    m_primaryIndex = m_primaryProxy->index(row, 0);
    m_exMapper->setRootIndex(m_primaryIndex);
    m_eyMapper->setRootIndex(m_primaryIndex);
    setWindowTitle(tr("Process Site Creation - ") + data(m_primaryIndex, RC::StationName).toString());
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
    }
    ui->manualPrimarySelectRadioBtn->hide();
    m_hzIndex = m_primaryProxy->index(row, 0);
    if (data(m_hzIndex, RC::HasH3).toBool()) {
        m_hzSourceMode = HZ_PRIMARY_STATION;
        ui->hzSourceLabel->setText(data(m_hzIndex, RC::UniqueID).toString());
    } else {
        m_hzSourceMode = HZ_NONE;
        ui->hzSourceLabel->setText(tr("N/A"));
    }
    magneticSourceChanged(ui->usePrimaryMagChannelsRadio, true);
    setupTimezoneControls();
    refreshElePageUI();
}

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

// ---------------------------------------------------------------- electric page

void DialogProcessSetupWizard::initEleChannelPage() {
    for (QLabel* l : {ui->magChannelsLabel, ui->refChannelsLabel, ui->timeframeLabel})
        l->setText(m_noReferenceText);
    for (QToolButton* b :
         {ui->magChannelSelectedMoreButton, ui->referenceChannelsMoreButton, ui->processingTimeframeMoreButton}) {
        b->setEnabled(false);
        b->setIcon(m_pixInfo);
    }
    refreshElePageUI();
    ui->map->setAllItemsEnabled(true);
    m_timeline->setAllItemsEnabled(true);
}

void DialogProcessSetupWizard::updateWarningForElePage() {
    clearWarningMap();
    const bool ok = checkMandatoryElecs(m_primaryIndex);
    checkRxcal(m_primaryIndex);
    checkChanModuleMismatch(m_primaryIndex, ChannelType(0));
    updateWarningsWidgets(ui->primaryStationElecMoreButton, ui->primaryPageWarningsLayout);
    toggleNavButtons(ok);
}

void DialogProcessSetupWizard::refreshElePageUI() {
    updateWarningForElePage();
    m_mapTimelineController->selectItem(idOf(m_primaryIndex));
    refreshStationRoles();
}

void DialogProcessSetupWizard::eleChannelBandChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    if (button == ui->e1e2PrimarySelectRadioBtn) {
        m_channelIndices[Ex] = channelOf(m_primaryIndex, QStringLiteral("E1"));
        m_channelIndices[Ey] = channelOf(m_primaryIndex, QStringLiteral("E2"));
    } else if (button == ui->e3e4PrimarySelectRadioBtn) {
        m_channelIndices[Ex] = channelOf(m_primaryIndex, QStringLiteral("E3"));
        m_channelIndices[Ey] = channelOf(m_primaryIndex, QStringLiteral("E4"));
    } else {
        m_channelIndices[Ex] = m_customChannelIndices.value(Ex);
        m_channelIndices[Ey] = m_customChannelIndices.value(Ey);
    }
    updateElecMappings();
}

void DialogProcessSetupWizard::updateElecMappings() {
    m_exMapper->setCurrentIndex(m_channelIndices.value(Ex).row());
    m_eyMapper->setCurrentIndex(m_channelIndices.value(Ey).row());
}

void DialogProcessSetupWizard::selectCustomElectricChannels() {
    DialogExEyChannelSelection dialog(this);
    dialog.setRow(m_primaryProxy, m_primaryIndex.row());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_customChannelIndices[Ex] = channelOf(m_primaryIndex, dialog.getSelectedEx());
    m_customChannelIndices[Ey] = channelOf(m_primaryIndex, dialog.getSelectedEy());
    ui->manualPrimarySelectRadioBtn->show();
    ui->manualPrimarySelectRadioBtn->setChecked(true);
    m_channelIndices[Ex] = m_customChannelIndices.value(Ex);
    m_channelIndices[Ey] = m_customChannelIndices.value(Ey);
    ui->manualPrimarySelectRadioBtn->setText(tr("Ex = %1\nEy = %2")
                                                 .arg(m_customChannelIndices.value(Ex).data().toString(),
                                                      m_customChannelIndices.value(Ey).data().toString()));
    updateElecMappings();
    updateWarningForElePage();
}

void DialogProcessSetupWizard::editElecSerialNumbers() {
    ui->primaryStationStackedWidget->setCurrentIndex(1);
    if (const int n = ui->exSerialLbl->text().toInt())
        ui->exCalSerialSpinBox->setValue(n);
    if (const int n = ui->eySerialLbl->text().toInt())
        ui->eyCalSerialSpinBox->setValue(n);
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::saveElecSerialNumbers() {
    const auto text = [this](const QSpinBox* spin) {
        return spin->value() != 0 ? spin->text() : tr("N/A");
    };
    ui->exSerialLbl->setText(text(ui->exCalSerialSpinBox));
    ui->eySerialLbl->setText(text(ui->eyCalSerialSpinBox));
    ui->primaryStationStackedWidget->setCurrentIndex(0);
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::updateElecCalIcon(QToolButton* button, int serial) {
    const ReceiverTypes receiver = enumOf<ReceiverTypes>(data(m_primaryIndex, RC::RxType), RECEIVER_UNKNOWN);
    const bool found = m_calibrationModel && m_calibrationModel->defaultSensCalExists(receiver, serial);
    button->setIcon(QIcon(found ? QStringLiteral(":/icons/fugue/tick.png") : QStringLiteral(":/icons/fugue/cross.png")));
    button->setProperty("calibrationFound", found);
}

void DialogProcessSetupWizard::toggleNavButtons() {
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::toggleNavButtons(bool canContinue) {
    ui->buttonBack->setEnabled(m_currentPage != ElectricPage);
    if (!canContinue) {
        ui->buttonNext->setEnabled(false);
        return;
    }
    switch (m_currentPage) {
    case ElectricPage:
        toggleNavButtonsForPrimaryPage();
        break;
    case MagneticPage:
        toggleNavButtonsForMagPage();
        break;
    case TimeframePage:
        // A span of a minute or less offers nothing to process.
        ui->buttonNext->setEnabled(m_span.valid);
        ui->buttonNext->setText(tr("&Next"));
        ui->buttonNext->setToolTip(QString());
        break;
    case OtherParamsPage:
        ui->buttonNext->setEnabled(!ui->resultsNameEdit->text().isEmpty());
        ui->buttonNext->setText(tr("&Process"));
        ui->buttonNext->setToolTip(tr("Start processing"));
        break;
    default:
        ui->buttonNext->setEnabled(true);
        break;
    }
}

void DialogProcessSetupWizard::toggleNavButtonsForPrimaryPage() {
    // Decided without adding a warning: the page's check has already listed its own.
    ui->buttonNext->setEnabled(ui->primaryStationStackedWidget->currentIndex() == 0 &&
                               checkMandatoryElecs(m_primaryIndex, false));
}

void DialogProcessSetupWizard::toggleNavButtonsForMagPage() {
    ui->buttonNext->setEnabled(
        !(ui->useNearbyMagChannelsRadio->isChecked() && ui->magStationRefCombo->currentIndex() == -1));
}

void DialogProcessSetupWizard::refreshStationRoles() {
    const QString p = idOf(m_primaryIndex);
    const QString m = idOf(m_magIndex);
    const QString r = idOf(m_refIndex);
    QString refPart;
    if (ui->useElectricRefRadio->isChecked() || ui->useSameElectricRadio->isChecked())
        refPart = QStringLiteral("R(E)");
    else if (ui->useMagneticRefRadio->isChecked() || ui->useSameMagneticRadio->isChecked())
        refPart = QStringLiteral("R(H)");
    const auto& items = ui->map->getMapItems();
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        auto* item = qobject_cast<VtProcSetupMapItem*>(it.value().first());
        if (!item)
            continue;
        const QString& id = it.key();
        QString role;
        if (id == p)
            role = QStringLiteral("P");
        if (id == m && m_currentPage > ElectricPage)
            role = id == p ? QStringLiteral("P:M") : QStringLiteral("M");
        if (id == r && m_currentPage == ReferencePage && !refPart.isEmpty()) {
            if (!role.isEmpty())
                role += QLatin1Char(':');
            role += refPart;
        }
        item->setItemStationRole(role);
    }
}

void DialogProcessSetupWizard::mapSelectionChanged(QPersistentModelIndex source_idx) {
    const QModelIndex rec = m_recordingProxy->mapFromSource(source_idx);
    QComboBox* combo = nullptr;
    ProcSetupProxyModel* proxy = nullptr;
    QAbstractButton* radio = nullptr;
    switch (m_currentPage) {
    case ElectricPage:
        combo = ui->primaryStationElecRefCombo;
        proxy = m_primaryProxy;
        break;
    case MagneticPage:
        combo = ui->magStationRefCombo;
        proxy = m_magProxy;
        radio = ui->useNearbyMagChannelsRadio;
        break;
    case ReferencePage:
        combo = ui->remoteStationRefCombo;
        proxy = m_refProxy;
        radio = ui->useNewRefChansRadio;
        break;
    default:
        return;
    }
    const int row = proxy->mapFromSource(rec).row();
    if (row < 0 || row == combo->currentIndex())
        return;
    if (radio && !radio->isChecked())
        radio->setChecked(true);
    combo->setCurrentIndex(row);
}

// ---------------------------------------------------------------- magnetic page

void DialogProcessSetupWizard::initMagChannelPage() {
    updateMagFilter();
    QMap<int, QString> names;
    QSet<QString> candidates;
    for (int i = 0; i < m_magProxy->rowCount(); ++i) {
        const QModelIndex row = m_magProxy->index(i, 0);
        if (indicesEqual(row, m_primaryIndex))
            names.insert(i, tr("(Primary component station)"));
        candidates.insert(idOf(row));
    }
    m_magProxy->setCustomStationNames(names);
    ui->magChannelSelectedMoreButton->setEnabled(true);
    ui->magChannelsLabel->setText(data(m_magIndex, ProcSetupProxyModel::LABEL_COLUMN).toString());
    ui->refChannelsLabel->setText(m_noReferenceText);
    ui->referenceChannelsMoreButton->setEnabled(false);
    ui->referenceChannelsMoreButton->setIcon(m_pixInfo);
    refreshMagPageUI();
    m_timeline->enableItems(candidates);
    ui->map->enableItems(candidates);
}

void DialogProcessSetupWizard::updateMagFilter() {
    ProcSetupFilter filter;
    filter.start = data(m_primaryIndex, RC::StartDateTime, Qt::UserRole).toDateTime();
    filter.stop = data(m_primaryIndex, RC::StopDateTime, Qt::UserRole).toDateTime();
    filter.decimated = data(m_primaryIndex, RC::IsDecimated).toBool();
    filter.decimationScheme = schemeOf(data(m_primaryIndex, RC::DecimationScheme));
    filter.receiverType = enumOf<ReceiverTypes>(data(m_primaryIndex, RC::RxType), RECEIVER_UNKNOWN);
    m_magProxy->setFilter(filter);
    ui->useNearbyMagChannelsRadio->setEnabled(ui->magStationRefCombo->count() > 0);
}

void DialogProcessSetupWizard::refreshMagPageUI() {
    m_mapTimelineController->selectItem(idOf(m_magIndex));
    refreshStationRoles();
    ui->map->setMagReference(idOf(m_primaryIndex), idOf(m_magIndex));
    updateWarningForMagPage();
}

void DialogProcessSetupWizard::resetMagChannelPage() {
    ui->usePrimaryMagChannelsRadio->setChecked(true);
    ui->manualMagSelectionFrame->hide();
    ui->useMagBand1Radio->setChecked(true);
}

void DialogProcessSetupWizard::updateWarningForMagPage() {
    // Reached also while another page changes the magnetic choice: only the page's own view checks.
    if (m_currentPage != MagneticPage)
        return;
    clearWarningMap();
    bool ok = checkMandatoryMags(m_magIndex);
    if (ok)
        ok = checkSiteForValidSensor();
    checkRxcal(m_magIndex);
    checkChanModuleMismatch(m_magIndex, ChannelType(1));
    updateWarningsWidgets(ui->magChannelSelectedMoreButton, ui->magPageWarningsLayout);
    toggleNavButtons(ok);
}

void DialogProcessSetupWizard::magneticSourceChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    const bool different = button == ui->useNearbyMagChannelsRadio;
    ui->magStationRefCombo->setEnabled(different);
    if (different) {
        if (m_magMapper->currentIndex() != ui->magStationRefCombo->currentIndex())
            m_magMapper->setCurrentIndex(ui->magStationRefCombo->currentIndex());
    } else {
        const int row = m_magProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(m_primaryIndex))).row();
        ui->magStationRefCombo->setCurrentIndex(row);
    }
    if (m_currentPage < MagneticPage)
        ui->magChannelsLabel->setText(m_noReferenceText);
}

void DialogProcessSetupWizard::magMapperIndexChanged(int row) {
    m_magIndex = m_magProxy->index(row, 0);
    updateMagMappings();
    ui->manualMagSelectionFrame->hide();
    QAbstractButton* band = nullptr;
    if (data(m_magIndex, RC::HasH1H2).toBool())
        band = ui->useMagBand1Radio;
    else if (data(m_magIndex, RC::HasH4H5).toBool())
        band = ui->useMagBand2Radio;
    else if (ui->useMagBand2Radio->isChecked())
        band = ui->useMagBand1Radio;
    if (band) {
        if (band->isChecked())
            magChannelBandChanged(band, true);
        else
            band->setChecked(true);
    }
    referenceSourceChanged(ui->useSameRefChansRadio, true);
    refreshMagPageUI();
    resetTimeframe();
}

void DialogProcessSetupWizard::magChannelBandChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    const auto band = [this](const char* x, const char* y, int hzColumn, const char* z) {
        m_channelIndices[Hx] = channelOf(m_magIndex, QLatin1String(x));
        m_channelIndices[Hy] = channelOf(m_magIndex, QLatin1String(y));
        if (data(m_primaryIndex, hzColumn).toBool()) {
            // A band takes Hz from the primary recording, which its check, label and mode name.
            m_hzIndex = m_primaryIndex;
            m_channelIndices[Hz] = channelOf(m_primaryIndex, QLatin1String(z));
            m_hzSourceMode = HZ_PRIMARY_STATION;
            ui->hzSourceLabel->setText(idOf(m_primaryIndex));
        } else {
            m_channelIndices.remove(Hz);
            m_hzSourceMode = HZ_NONE;
            ui->hzSourceLabel->setText(tr("N/A"));
        }
    };
    if (button == ui->useMagBand1Radio) {
        band("H1", "H2", RC::HasH3, "H3");
    } else if (button == ui->useMagBand2Radio) {
        band("H4", "H5", RC::HasH6, "H6");
    } else {
        m_channelIndices[Hx] = m_customChannelIndices.value(Hx);
        m_channelIndices[Hy] = m_customChannelIndices.value(Hy);
        if (m_customChannelIndices.contains(Hz)) {
            m_channelIndices[Hz] = m_customChannelIndices.value(Hz);
            m_hzIndex = QPersistentModelIndex(m_customChannelIndices.value(Hz).parent());
            // The mode the custom selection computed: from the primary or another recording.
            m_hzSourceMode = indicesEqual(m_hzIndex, m_primaryIndex) ? HZ_PRIMARY_STATION : HZ_MAGNETIC_STATION;
            ui->hzSourceLabel->setText(idOf(m_hzIndex));
        } else {
            m_channelIndices.remove(Hz);
            m_hzSourceMode = HZ_NONE;
            ui->hzSourceLabel->setText(tr("N/A"));
        }
    }
    updateWarningForMagPage();
}

QList<QModelIndex> DialogProcessSetupWizard::getEnabledChanIndices(const QModelIndex& recording,
                                                                   ChannelType type) const {
    QList<QModelIndex> out;
    if (!recording.isValid())
        return out;
    const QModelIndex rec = recording.sibling(recording.row(), 0);
    for (int i = 0; i < rec.model()->rowCount(rec); ++i) {
        if (enumOf<ChannelType>(data(i, CC::ChanTypeCol, rec, Qt::UserRole), ChannelType(0)) == type &&
            data(i, CC::ChanOn, rec, Qt::UserRole).toBool())
            out.append(rec.model()->index(i, 0, rec));
    }
    return out;
}

QList<QPersistentModelIndex> DialogProcessSetupWizard::buildHzCandidateList() {
    QList<QPersistentModelIndex> list;
    for (const QModelIndex& c : getEnabledChanIndices(m_primaryIndex, ChannelType(1)))
        list.append(c);
    if (idOf(m_magIndex) != idOf(m_primaryIndex))
        for (const QModelIndex& c : getEnabledChanIndices(m_magIndex, ChannelType(1)))
            list.append(c);
    return list;
}

void DialogProcessSetupWizard::selectCustomMagChannels() {
    DialogMagSelection dialog(m_recordingProxy, QPersistentModelIndex(m_magProxy->mapToSource(m_magIndex)), this);
    dialog.setHzComboChannels(buildHzCandidateList());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->manualMagSelectionFrame->show();
    ui->useMagBand1Radio->show();
    ui->useMagBand2Radio->show();
    m_customChannelIndices[Hx] = channelOf(m_magIndex, dialog.getHx());
    m_customChannelIndices[Hy] = channelOf(m_magIndex, dialog.getHy());
    m_channelIndices[Hx] = m_customChannelIndices.value(Hx);
    m_channelIndices[Hy] = m_customChannelIndices.value(Hy);
    ui->hxMagLabel->setText(tr("Hx = %1").arg(dialog.getHx()));
    ui->hyMagLabel->setText(tr("Hy = %1").arg(dialog.getHy()));
    const bool withHz = dialog.getHzIsSelected();
    if (withHz) {
        const QPersistentModelIndex hz = dialog.getHzChanIndex();
        m_hzIndex = QPersistentModelIndex(hz.parent());
        m_customChannelIndices[Hz] = hz;
    } else {
        m_customChannelIndices.remove(Hz);
    }
    if (ui->useManualMagBandRadio->isChecked())
        magChannelBandChanged(ui->useManualMagBandRadio, true);
    else
        ui->useManualMagBandRadio->setChecked(true);
    if (withHz) {
        const QPersistentModelIndex hz = m_customChannelIndices.value(Hz);
        m_hzSourceMode = indicesEqual(m_hzIndex, m_primaryIndex) ? HZ_PRIMARY_STATION : HZ_MAGNETIC_STATION;
        m_channelIndices[Hz] = hz;
        ui->hzMagLabel->setText(tr("Hz = %1").arg(hz.data().toString()));
        ui->hzSourceLabel->setText(idOf(m_hzIndex));
    } else {
        m_hzSourceMode = HZ_NONE;
        m_channelIndices.remove(Hz);
        ui->hzMagLabel->setText(tr("Hz = %1").arg(tr("N/A")));
        ui->hzSourceLabel->setText(tr("N/A"));
    }
    toggleMagChanInfoUI(QStringLiteral("Hz"), withHz);
    updateMagMappings();
    m_customMagAzimuth = dialog.getAzimuth();
    updateWarningForMagPage();
}

void DialogProcessSetupWizard::referenceSourceChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    const bool same = button == ui->useSameRefChansRadio;
    ui->channelSourceLbl->setVisible(same);
    ui->useSameMagneticRadio->setEnabled(same);
    ui->useSameElectricRadio->setEnabled(same);
    ui->remoteStationRefCombo->setEnabled(!same);
    ui->useMagneticRefRadio->setEnabled(!same);
    ui->useElectricRefRadio->setEnabled(!same);
    ui->refbandStackedWidget->setVisible(!same);
    if (same && !ui->useSameRefChansRadio->isChecked()) {
        ui->useSameRefChansRadio->setChecked(true); // comes back here through the group
        return;
    }
    if (same) {
        m_channelIndices.remove(Rx);
        m_channelIndices.remove(Ry);
        const QModelIndex local = ui->useSameMagneticRadio->isChecked() ? QModelIndex(m_magIndex)
                                                                        : QModelIndex(m_primaryIndex);
        const int row = m_refProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(local))).row();
        ui->remoteStationRefCombo->setCurrentIndex(row);
    } else {
        m_refMapper->setCurrentIndex(ui->remoteStationRefCombo->currentIndex());
    }
    if (m_currentPage <= MagneticPage)
        ui->refChannelsLabel->setText(m_noReferenceText);
}

void DialogProcessSetupWizard::resetTimeframe() {
    calculateStartStop();
    ui->lblDuration->setText(m_span.valid ? VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true)
                                          : tr("Invalid time frame: the recordings share less than one minute"));
}

// ---------------------------------------------------------------- reference page

int DialogProcessSetupWizard::getReferenceType() const {
    const bool electric = ui->useSameRefChansRadio->isChecked() ? ui->useSameElectricRadio->isChecked()
                                                                : ui->useElectricRefRadio->isChecked();
    return electric ? REFERENCE_ELECTRIC : REFERENCE_MAGNETIC;
}

void DialogProcessSetupWizard::initRefChannelPage() {
    updateRefFilter();
    const int eRow = m_refProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(m_primaryIndex))).row();
    const int mRow = m_refProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(m_magIndex))).row();
    QMap<int, QString> names;
    QSet<QString> ids;
    for (int i = 0; i < m_refProxy->rowCount(); ++i) {
        if (i == eRow && i == mRow)
            names.insert(i, tr("(Electric and magnetic components station)"));
        else if (i == eRow)
            names.insert(i, tr("(Electric components station)"));
        else if (i == mRow)
            names.insert(i, tr("(Magnetic components station)"));
        ids.insert(idOf(m_refProxy->index(i, 0)));
    }
    // All rows labelled, then one re-sort.
    m_refProxy->setCustomStationNames(names);
    ui->referenceChannelsMoreButton->setEnabled(true);
    ui->refChannelsLabel->setText(data(m_refIndex, ProcSetupProxyModel::LABEL_COLUMN).toString());
    ui->timeframeLabel->setText(m_noReferenceText);
    ui->processingTimeframeMoreButton->setEnabled(false);
    ui->processingTimeframeMoreButton->setIcon(m_pixInfo);
    updateLocalRefLabel();
    refreshReferenceUI(getReferenceType() == REFERENCE_MAGNETIC);
    m_timeline->enableItems(ids);
    ui->map->enableItems(ids);
}

void DialogProcessSetupWizard::updateRefFilter() {
    ProcSetupFilter filter;
    const QDateTime es = data(m_primaryIndex, RC::StartDateTime, Qt::UserRole).toDateTime();
    const QDateTime ms = data(m_magIndex, RC::StartDateTime, Qt::UserRole).toDateTime();
    const QDateTime ee = data(m_primaryIndex, RC::StopDateTime, Qt::UserRole).toDateTime();
    const QDateTime me = data(m_magIndex, RC::StopDateTime, Qt::UserRole).toDateTime();
    filter.start = qMax(es, ms);
    filter.stop = qMin(ee, me);
    filter.decimated = data(m_primaryIndex, RC::IsDecimated).toBool();
    filter.decimationScheme = schemeOf(data(m_primaryIndex, RC::DecimationScheme));
    filter.receiverType = enumOf<ReceiverTypes>(data(m_primaryIndex, RC::RxType), RECEIVER_UNKNOWN);
    m_refProxy->setFilter(filter);
}

void DialogProcessSetupWizard::updateLocalRefLabel() {
    const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
    const QModelIndex source = electric ? QModelIndex(m_primaryIndex) : QModelIndex(m_magIndex);
    ui->channelSourceLbl->setText(tr("* %1 channels will be taken from recording %2")
                                      .arg(electric ? tr("Electric") : tr("Magnetic"),
                                           QStringLiteral("(") + data(source, RC::InstrumentID).toString() +
                                               QStringLiteral(" - ") + data(source, RC::StationName).toString() +
                                               QStringLiteral(")")));
}

void DialogProcessSetupWizard::refreshReferenceUI(bool usingMagneticRef) {
    const QString id = idOf(m_refIndex);
    ui->map->updateReferenceLabel(id, usingMagneticRef ? QLatin1Char('H') : QLatin1Char('E'));
    ui->referenceChannelLabel->setText(
        tr("Reference Channels (%1)").arg(usingMagneticRef ? QStringLiteral("H") : QStringLiteral("E")));
    m_mapTimelineController->clearAndSelect(id);
    refreshStationRoles();
    ui->map->setRemoteReference(idOf(m_primaryIndex), id);
    updateWarningForRefPage();
}

void DialogProcessSetupWizard::resetRefChannelPage() {
    ui->useMagneticRefRadio->setChecked(true);
    ui->useSameMagneticRadio->setChecked(true);
    ui->useSameRefChansRadio->setChecked(true);
    ui->frameRxRyManual->hide();
    ui->manualRefSelectionFrame->hide();
    ui->remoteStationRefCombo->setEnabled(false);
    ui->useMagneticRefRadio->setEnabled(false);
    ui->useElectricRefRadio->setEnabled(false);
    ui->refbandStackedWidget->hide();
}

void DialogProcessSetupWizard::refMapperIndexChanged(int row) {
    m_refIndex = m_refProxy->index(row, 0);
    updateReferenceMappings();
    ui->frameRxRyManual->hide();
    ui->manualRefSelectionFrame->hide();
    ui->magReferencePage->setVisible(ui->refbandStackedWidget->currentIndex() == 0 &&
                                     data(m_refIndex, RC::HasMagnetic).toBool());
    if (!data(m_refIndex, RC::HasMagnetic).toBool())
        ui->useElectricRefRadio->setChecked(true);
    if (ui->useNewRefChansRadio->isChecked()) {
        const bool electric = ui->useElectricRefRadio->isChecked();
        QAbstractButton* magButton = nullptr;
        if (data(m_refIndex, RC::HasH1H2).toBool())
            magButton = ui->useRefBand1Radio;
        else if (data(m_refIndex, RC::HasH4H5).toBool())
            magButton = ui->useRefBand2Radio;
        else if (ui->useRefBand2Radio->isChecked())
            magButton = ui->useRefBand1Radio;
        if (magButton) {
            const QSignalBlocker block(ui->remoteMagChannelsButtonGroup);
            magButton->setChecked(true);
        }
        QAbstractButton* elecButton = nullptr;
        if (data(m_refIndex, RC::HasE1E2).toBool())
            elecButton = ui->e1e2RefSelectRadioBtn;
        else if (data(m_refIndex, RC::HasE3E4).toBool())
            elecButton = ui->e3e4RefSelectRadioBtn;
        else if (ui->e3e4RefSelectRadioBtn->isChecked())
            elecButton = ui->e1e2RefSelectRadioBtn;
        if (elecButton) {
            const QSignalBlocker block(ui->remoteElecChannelsButtonGroup);
            elecButton->setChecked(true);
        }
        if (electric)
            remoteRefEChannelChanged(elecButton, true);
        else if (magButton)
            remoteRefHChannelChanged(magButton, true);
    }
    refreshReferenceUI(getReferenceType() == REFERENCE_MAGNETIC);
    resetTimeframe();
}

void DialogProcessSetupWizard::remoteRefEChannelChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    if (button == ui->e1e2RefSelectRadioBtn) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E1"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E2"));
    } else if (button == ui->e3e4RefSelectRadioBtn) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E3"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E4"));
    } else {
        m_channelIndices[Rx] = m_customChannelIndices.value(REx);
        m_channelIndices[Ry] = m_customChannelIndices.value(REy);
    }
    updateWarningForRefPage();
}

void DialogProcessSetupWizard::remoteRefHChannelChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    if (button == ui->useRefBand1Radio) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H1"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H2"));
    } else if (button == ui->useRefBand2Radio) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H4"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H5"));
    } else if (button == ui->useManualRefBandRadio) {
        m_channelIndices[Rx] = m_customChannelIndices.value(Rx);
        m_channelIndices[Ry] = m_customChannelIndices.value(Ry);
    } else {
        return;
    }
    updateWarningForRefPage();
}

void DialogProcessSetupWizard::assignIndex(QPersistentModelIndex& target, const QPersistentModelIndex& source) {
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(target.model());
    if (!proxy)
        proxy = m_refProxy;
    target = proxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(source)));
}

void DialogProcessSetupWizard::localReferenceTypeChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    QPersistentModelIndex target = m_refIndex;
    assignIndex(target, button == ui->useSameMagneticRadio ? m_magIndex : m_primaryIndex);
    if (target.isValid() && target.row() != ui->remoteStationRefCombo->currentIndex())
        ui->remoteStationRefCombo->setCurrentIndex(target.row());
    updateLocalRefLabel();
    if (m_currentPage == ReferencePage)
        refreshReferenceUI(getReferenceType() == REFERENCE_MAGNETIC);
}

void DialogProcessSetupWizard::remoteReferenceTypeChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    if (button == ui->useMagneticRefRadio) {
        ui->refbandStackedWidget->setCurrentIndex(0);
        if (ui->useRefBand1Radio->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H1"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H2"));
        } else if (ui->useRefBand2Radio->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H4"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H5"));
        } else {
            m_channelIndices[Rx] = m_customChannelIndices.value(Rx);
            m_channelIndices[Ry] = m_customChannelIndices.value(Ry);
        }
    } else {
        ui->refbandStackedWidget->setCurrentIndex(1);
        if (ui->e1e2RefSelectRadioBtn->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E1"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E2"));
        } else if (ui->e3e4RefSelectRadioBtn->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E3"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E4"));
        } else {
            m_channelIndices[Rx] = m_customChannelIndices.value(REx);
            m_channelIndices[Ry] = m_customChannelIndices.value(REy);
        }
    }
    refreshReferenceUI(button == ui->useMagneticRefRadio);
}

void DialogProcessSetupWizard::selectCustomElecRefChannels() {
    DialogExEyChannelSelection dialog(this);
    dialog.setRow(m_refProxy, m_refIndex.row());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_customChannelIndices[REx] = channelOf(m_refIndex, dialog.getSelectedEx());
    m_customChannelIndices[REy] = channelOf(m_refIndex, dialog.getSelectedEy());
    m_channelIndices[Rx] = m_customChannelIndices.value(REx);
    m_channelIndices[Ry] = m_customChannelIndices.value(REy);
    ui->frameRxRyManual->show();
    ui->manualRefSelectRadioBtn->show();
    if (ui->manualRefSelectRadioBtn->isChecked())
        remoteRefEChannelChanged(ui->manualRefSelectRadioBtn, true);
    else
        ui->manualRefSelectRadioBtn->setChecked(true);
    ui->manualRefSelectRadioBtn->setText(tr("Rx = %1\nRy = %2")
                                             .arg(m_customChannelIndices.value(REx).data().toString(),
                                                  m_customChannelIndices.value(REy).data().toString()));
}

void DialogProcessSetupWizard::selectCustomMagRefChannels() {
    DialogMagSelection dialog(m_recordingProxy, QPersistentModelIndex(m_refProxy->mapToSource(m_refIndex)), this);
    dialog.setHzEnabled(false);
    dialog.setChannelLabels(QStringLiteral("Rx"), QStringLiteral("Ry"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_customChannelIndices[Rx] = channelOf(m_refIndex, dialog.getHx());
    m_customChannelIndices[Ry] = channelOf(m_refIndex, dialog.getHy());
    m_channelIndices[Rx] = m_customChannelIndices.value(Rx);
    m_channelIndices[Ry] = m_customChannelIndices.value(Ry);
    m_customRefAzimuth = dialog.getAzimuth();
    ui->manualRefSelectionFrame->show();
    ui->hxRefLabel->setText(tr("Rx = %1").arg(dialog.getHx()));
    ui->hyRefLabel->setText(tr("Ry = %1").arg(dialog.getHy()));
    if (ui->useManualRefBandRadio->isChecked())
        remoteRefHChannelChanged(ui->useManualRefBandRadio, true);
    else
        ui->useManualRefBandRadio->setChecked(true);
    updateReferenceMappings();
}

void DialogProcessSetupWizard::updateWarningForRefPage() {
    if (m_currentPage != ReferencePage)
        return;
    clearWarningMap();
    const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
    bool ok = true;
    if (ui->useNewRefChansRadio->isChecked()) {
        if (electric) {
            ok = checkMandatoryElecs(m_refIndex);
        } else {
            ok = checkMandatoryMags(m_refIndex);
            if (ok)
                ok = checkSiteForValidSensor();
            checkSensorMatching();
        }
    }
    checkRxcal(m_refIndex);
    checkChanModuleMismatch(m_refIndex, ChannelType(electric ? 0 : 1));
    updateWarningsWidgets(ui->referenceChannelsMoreButton, ui->refPageWarningsLayout);
    toggleNavButtons(ok);
}

// ---------------------------------------------------------------- channel label mappers

bool DialogProcessSetupWizard::isChannelNumHz(const QString& name) {
    return name == QLatin1String("3") || name == QLatin1String("6") || name == QLatin1String("z");
}

void DialogProcessSetupWizard::initMagChMapping(const QString& name, LabelDelegate* delegate, bool isRef) {
    const QModelIndex root =
        mapperRecording(isRef ? m_refIndex : isChannelNumHz(name) ? m_primaryIndex : m_magIndex);
    auto* mapper = new QDataWidgetMapper(this);
    const QString word = isRef ? QStringLiteral("Ref") : QStringLiteral("Mag");
    const QString base = QStringLiteral("h") + name + word;
    auto* type = findChild<QLabel*>(base + QStringLiteral("TypeLabel"));
    auto* serial = findChild<QLabel*>(base + QStringLiteral("SerialLabel"));
    auto* icon = findChild<QLabel*>(base + QStringLiteral("StatusIcon"));
    if (!type || !serial || !icon) {
        qWarning() << "Cannot find UI component in initMagChMapping, mapping failed.";
        return;
    }
    // The electric list holds every recording and gives the channels' warning pictures.
    mapper->setModel(m_primaryProxy);
    mapper->setItemDelegate(delegate);
    mapper->addMapping(type, CC::ChanSensorTypeName);
    mapper->addMapping(serial, CC::ChanSensorSerial);
    mapper->addMapping(icon, ProcSetupProxyModel::WARNING_COLUMN);
    mapper->setRootIndex(root);
    (isRef ? m_refChannelMappers : m_magChannelMappers).insert(QStringLiteral("H") + name, mapper);
}

void DialogProcessSetupWizard::updateMagMappings() {
    static const QRegularExpression band(QStringLiteral("^H[0-9]$"));
    static const QRegularExpression custom(QStringLiteral("^H[x-z]$"));
    for (auto it = m_magChannelMappers.cbegin(); it != m_magChannelMappers.cend(); ++it) {
        const QString& key = it.key();
        QDataWidgetMapper* mapper = it.value();
        const QModelIndex station = key == QLatin1String("H3") || key == QLatin1String("H6") ? QModelIndex(m_primaryIndex)
                                    : key == QLatin1String("Hz")                            ? QModelIndex(m_hzIndex)
                                                                                             : QModelIndex(m_magIndex);
        const QModelIndex rec = mapperRecording(station);
        mapper->setRootIndex(rec);
        if (band.match(key).hasMatch()) {
            const QModelIndex chan = channelOf(rec, key);
            const bool on = chan.isValid() && data(chan, CC::ChanOn, Qt::UserRole).toBool();
            toggleMagChanInfoUI(key, on);
            if (on)
                mapper->setCurrentIndex(chan.row());
        } else if (custom.match(key).hasMatch()) {
            const auto c = m_customChannelIndices.constFind(MTStringToLabel(key.toStdString()));
            if (c != m_customChannelIndices.constEnd() && c.value().isValid() && c.value().model()) {
                const QModelIndex rec2 = mapperRecording(c.value().parent());
                const QModelIndex chan2 = channelOf(rec2, c.value().data().toString());
                mapper->setRootIndex(rec2);
                mapper->setCurrentIndex(chan2.row());
            }
        } else {
            qWarning() << "Trying to updateMagMappings with an unknown tag" << key;
        }
    }
}

void DialogProcessSetupWizard::updateReferenceMappings() {
    static const QRegularExpression band(QStringLiteral("^H[0-9]$"));
    const QModelIndex rec = mapperRecording(m_refIndex);
    for (auto it = m_refChannelMappers.cbegin(); it != m_refChannelMappers.cend(); ++it) {
        const QString& key = it.key();
        QDataWidgetMapper* mapper = it.value();
        mapper->setRootIndex(rec);
        if (band.match(key).hasMatch()) {
            mapper->setCurrentIndex(channelOf(rec, key).row());
        } else if (key == QLatin1String("Hx") || key == QLatin1String("Hy")) {
            const int component = key == QLatin1String("Hx") ? Rx : Ry;
            if (m_customChannelIndices.contains(component))
                mapper->setCurrentIndex(m_customChannelIndices.value(component).row());
        } else {
            qWarning() << "Trying to updateRefMappings with an unknown tag" << key;
        }
    }
}

void DialogProcessSetupWizard::toggleMagChanInfoUI(const QString& tag, bool enabled) {
    if (tag.size() < 2 || !tag.startsWith(QLatin1Char('H'))) {
        qWarning() << "Invalid channel tag" << tag << "passed in toggleMagChanInfoUI";
        return;
    }
    const QString c = tag.mid(1, 1);
    auto* line = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagLabel"));
    auto* type = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagTypeLabel"));
    auto* serial = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagSerialLabel"));
    auto* icon = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagStatusIcon"));
    if (!line || !type || !serial || !icon) {
        qWarning() << "Cannot find UI component in toggleMagChanInfoUI, toggle failed.";
        return;
    }
    for (QLabel* l : {line, type, serial, icon})
        l->setEnabled(enabled);
    const QString component = QStringLiteral("14x").contains(c)   ? QStringLiteral("Hx")
                              : QStringLiteral("25y").contains(c) ? QStringLiteral("Hy")
                                                                  : QStringLiteral("Hz");
    static const QRegularExpression band(QStringLiteral("^H[0-9]$"));
    if (enabled && band.match(tag).hasMatch()) {
        line->setText(component + QStringLiteral(" = ") + tag);
    } else if (!enabled) {
        line->setText(component + QStringLiteral(" = N/A"));
        type->clear();
        serial->clear();
    }
}

// ---------------------------------------------------------------- checks and warnings

QStringList DialogProcessSetupWizard::getEnabledChans(const QModelIndex& recording, ChannelType type) const {
    QStringList tags;
    for (const QModelIndex& c : getEnabledChanIndices(recording, type))
        tags << c.data().toString();
    return tags;
}

void DialogProcessSetupWizard::addWarning(const QString& text, bool blocking) {
    m_warningTexts[m_currentPage].append(text);
    m_warningIcons[m_currentPage].append(blocking ? m_pixError : m_pixWarning);
}

bool DialogProcessSetupWizard::checkMandatoryElecs(const QModelIndex& recording, bool warn) {
    if (m_currentPage == ReferencePage) {
        // The reference page's own manual pick, when both channels are real.
        if (ui->manualRefSelectRadioBtn->isChecked() && m_customChannelIndices.value(REx).isValid() &&
            m_customChannelIndices.value(REy).isValid())
            return true;
    } else if (ui->manualPrimarySelectRadioBtn->isChecked()) {
        return true;
    }
    const QStringList tags = getEnabledChans(recording, ChannelType(0));
    if ((tags.contains(QLatin1String("E1")) && tags.contains(QLatin1String("E2"))) ||
        (tags.contains(QLatin1String("E3")) && tags.contains(QLatin1String("E4"))))
        return true;
    if (warn)
        addWarning(tags.size() > 1 ? tr("Could not determine the default electric channel combination for Ex and Ey. "
                                        "Select Ex and Ey manually before continuing.")
                                   : tr("The selected recording does not have two mandatory electric channels. "
                                        "Select another recording to continue."),
                   true);
    return false;
}

bool DialogProcessSetupWizard::checkMandatoryMags(const QModelIndex& recording) {
    if ((m_currentPage == MagneticPage && ui->useManualMagBandRadio->isChecked()) ||
        (m_currentPage == ReferencePage && ui->useManualRefBandRadio->isChecked()))
        return true;
    const QStringList tags = getEnabledChans(recording, ChannelType(1));
    if ((tags.contains(QLatin1String("H1")) && tags.contains(QLatin1String("H2"))) ||
        (tags.contains(QLatin1String("H4")) && tags.contains(QLatin1String("H5"))))
        return true;
    addWarning(tags.size() > 1 ? tr("Could not determine the default magnetic channel combination for Hx and Hy. "
                                    "Select Hx and Hy manually before continuing.")
                               : tr("The selected recording does not have two mandatory magnetic channels. "
                                    "Select another recording to continue."),
               true);
    return false;
}

void DialogProcessSetupWizard::checkRxcal(const QModelIndex& recording) {
    const QString name = QStringLiteral("(%1 - %2)")
                             .arg(data(recording, RC::InstrumentID).toString(),
                                  data(recording, RC::StationName).toString());
    const ReceiverTypes receiver = enumOf<ReceiverTypes>(data(recording, RC::RxType), RECEIVER_UNKNOWN);
    if (!m_calibrationModel ||
        !m_calibrationModel->defaultRxCalExists(receiver, data(recording, RC::InstrumentID).toInt()))
        addWarning(tr(" The selected recording %1 does not have an available receiver calibration file.").arg(name),
                   false);
}

void DialogProcessSetupWizard::checkChanModuleMismatch(const QModelIndex& recording, ChannelType type) {
    const ChannelMap map = data(recording, RC::ChannelMapCol).value<ChannelMap>();
    if (map.channelBoardMismatch(type))
        addWarning(tr(" The selected channels from recording %1 have unsupported channel boards")
                       .arg(QStringLiteral("(%1 - %2)")
                                .arg(data(recording, RC::InstrumentID).toString(),
                                     data(recording, RC::StationName).toString())),
                   false);
}

bool DialogProcessSetupWizard::checkSiteForValidSensor() {
    QList<int> ids;
    const auto sensorOf = [this](int component) {
        return data(m_channelIndices.value(component), CC::ChanSensorTypeIdx, Qt::UserRole).toInt();
    };
    if (m_currentPage == ReferencePage) {
        if (getReferenceType() == REFERENCE_ELECTRIC)
            return true;
        ids << sensorOf(Rx) << sensorOf(Ry);
    } else if (m_currentPage == MagneticPage) {
        ids << sensorOf(Hx) << sensorOf(Hy);
        if (m_channelIndices.value(Hz).isValid())
            ids << sensorOf(Hz);
    } else {
        return true;
    }
    if (std::all_of(ids.cbegin(), ids.cend(), [&ids](int id) { return id == ids.first(); }))
        return true;
    bool triaxial = false;
    for (int id : qAsConst(ids)) {
        const QVariant axis =
            m_sensorModel ? m_sensorModel->dataAtSensorID(id, SensorModel::SensorAxisType, Qt::DisplayRole) : QVariant();
        triaxial = triaxial || enumOf<AxisType>(axis, AXIS_TYPE_SINGLE) == AXIS_TYPE_THREE;
    }
    if (triaxial) {
        addWarning(tr(" Triaxial sensors cannot be combined with other sensor types for processing. Cannot Continue."),
                   true);
        return false;
    }
    addWarning(tr(" Not all the sensors in magnetic channels are the same."), false);
    return true;
}

void DialogProcessSetupWizard::checkSensorMatching() {
    if (ui->useSameRefChansRadio->isChecked())
        return;
    const auto sensorOf = [this](int component) {
        return data(m_channelIndices.value(component), CC::ChanSensorTypeIdx, Qt::UserRole).toInt();
    };
    const bool magnetic = getReferenceType() == REFERENCE_MAGNETIC;
    const int rx = magnetic ? sensorOf(Rx) : 0;
    const int ry = magnetic ? sensorOf(Ry) : 0;
    if (rx != sensorOf(Hx) || ry != sensorOf(Hy))
        addWarning(tr(" Local and reference magnetic sensors type (Hx & Hy) do not match."), false);
}

void DialogProcessSetupWizard::clearWarningMap() {
    m_warningTexts.remove(m_currentPage);
    m_warningIcons.remove(m_currentPage);
}

void DialogProcessSetupWizard::removeRowFromLayout(QGridLayout* layout, int row) {
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        delete item->widget();
        delete item;
    }
    if (row >= 0 && row < layout->rowCount()) {
        layout->setRowMinimumHeight(row, 0);
        layout->setRowStretch(row, 0);
    }
}

void DialogProcessSetupWizard::updateWarningsWidgets(QToolButton* button, QGridLayout* layout) {
    removeRowFromLayout(layout, -1);
    for (int r = 0; r < layout->rowCount(); ++r) {
        layout->setRowMinimumHeight(r, 0);
        layout->setRowStretch(r, 0);
    }
    const QStringList texts = m_warningTexts.value(m_currentPage);
    const QList<QPixmap> icons = m_warningIcons.value(m_currentPage);
    for (int i = 0; i < texts.size(); ++i) {
        auto* icon = new QLabel;
        icon->setPixmap(icons.value(i));
        auto* text = new QLabel(texts.at(i));
        text->setWordWrap(true);
        layout->addWidget(icon, i, 0);
        layout->addWidget(text, i, 1);
        layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Fixed), i, 2);
    }
    button->setIcon(icons.isEmpty() ? m_pixInfo : icons.first());
}

// ---------------------------------------------------------------- time frame

bool DialogProcessSetupWizard::localMode() const {
    return ui->radioLocal->isChecked();
}

QDateTime DialogProcessSetupWizard::configureDate(const QDateTime& edited) const {
    return fromEditor(edited, localMode(), m_utcOffset);
}

void DialogProcessSetupWizard::calculateStartStop() {
    QList<QPair<QDateTime, QDateTime>> spans;
    for (const QPersistentModelIndex* rec : {&m_primaryIndex, &m_magIndex, &m_refIndex})
        if (rec->isValid())
            spans.append({data(*rec, RC::StartDateTime, Qt::UserRole).toDateTime().toUTC(),
                          data(*rec, RC::StopDateTime, Qt::UserRole).toDateTime().toUTC()});
    m_span = commonSpan(spans);
    m_recStart = m_span.start;
    m_recStop = m_span.stop;
    {
        const QSignalBlocker a(m_sliderStart);
        const QSignalBlocker b(m_sliderStop);
        m_sliderStart->setRange(0, m_span.minutes);
        m_sliderStop->setRange(0, m_span.minutes);
        m_sliderStart->setValue(0);
        m_sliderStop->setValue(m_span.minutes);
        m_stopSliderOffset = 0;
        m_procStart = m_span.start;
        m_procStop = m_span.stop;
    }
    // Nothing to choose in a span of a minute or less.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->timeStart, ui->timeStop, m_sliderStart, m_sliderStop})
        w->setEnabled(m_span.valid);
    updateTimeWidgets();
}

void DialogProcessSetupWizard::updateTimeWidgets() {
    const QSignalBlocker a(ui->timeStart);
    const QSignalBlocker b(ui->timeStop);
    const bool local = localMode();
    ui->lblSun->setText(local ? m_sunText : QString());
    if (!m_span.valid)
        return;
    const auto clock = [local, this](const QDateTime& t) { return toEditor(t, local, m_utcOffset); };
    // Ranges first, widened, so that setting a value is never clipped by the old range.
    ui->timeStart->setDateTimeRange(clock(m_span.start), clock(m_span.stop));
    ui->timeStop->setDateTimeRange(clock(m_span.start), clock(m_span.stop));
    ui->timeStart->setDateTime(clock(m_procStart));
    ui->timeStop->setDateTime(clock(m_procStop));
    ui->timeStart->setDateTimeRange(clock(m_span.start), clock(m_procStop));
    ui->timeStop->setDateTimeRange(clock(m_procStart), clock(m_span.stop));
}

void DialogProcessSetupWizard::updateTimeFrameLabel() {
    if (!m_span.valid) {
        ui->timeframeLabel->setText(ui->lblDuration->text());
        return;
    }
    ui->timeframeLabel->setText(ui->timeStart->dateTime().toString(QStringLiteral("hh:mm:ss")) +
                                QStringLiteral(" - ") +
                                ui->timeStop->dateTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') +
                                ui->lblDuration->text());
}

void DialogProcessSetupWizard::initTimeframePage() {
    ui->processingTimeframeMoreButton->setEnabled(true);
    updateTimeFrameLabel();
    ui->map->setAllItemsEnabled(false);
    m_timeline->setAllItemsEnabled(false);
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::timeZoneChanged(QAbstractButton*, bool checked) {
    if (!checked)
        return;
    updateTimeWidgets();
    updateTimeFrameLabel();
}

void DialogProcessSetupWizard::startTimeChanged(QDateTime dt) {
    if (!m_span.valid)
        return;
    QDateTime start = configureDate(dt);
    const QDateTime stop = configureDate(ui->timeStop->dateTime());
    const QSignalBlocker block(m_sliderStart);
    const QDateTime corrected = correctedStart(start, stop);
    if (corrected != start) {
        start = corrected;
        const QSignalBlocker editor(ui->timeStart);
        ui->timeStart->setDateTime(toEditor(start, localMode(), m_utcOffset));
    }
    m_procStart = start;
    m_sliderStart->setValue(sliderOf(m_span, m_procStart));
    updateTimeWidgets();
    ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
    updateTimeFrameLabel();
}

void DialogProcessSetupWizard::stopTimeChanged(QDateTime dt) {
    if (!m_span.valid)
        return;
    QDateTime stop = configureDate(dt);
    const QDateTime start = configureDate(ui->timeStart->dateTime());
    const QSignalBlocker block(m_sliderStop);
    const QDateTime corrected = correctedStop(start, stop);
    if (corrected != stop) {
        stop = corrected;
        const QSignalBlocker editor(ui->timeStop);
        ui->timeStop->setDateTime(toEditor(stop, localMode(), m_utcOffset));
    }
    m_procStop = stop;
    m_sliderStop->setValue(sliderOf(m_span, m_procStop));
    updateTimeWidgets();
    ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
    updateTimeFrameLabel();
}

void DialogProcessSetupWizard::startSliderChanged(int value) {
    if (!m_span.valid)
        return;
    if (m_sliderStop->value() > value) {
        m_procStart = startAtSlider(m_span, value);
        updateTimeWidgets();
        ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
        updateTimeFrameLabel();
    } else {
        m_sliderStart->setValue(m_sliderStop->value() - 1);
    }
}

void DialogProcessSetupWizard::stopSliderChanged(int value) {
    if (!m_span.valid)
        return;
    if (m_sliderStart->value() < value) {
        m_procStop = stopAtSlider(m_span, value);
        m_stopSliderOffset = m_span.minutes - value;
        updateTimeWidgets();
        ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
        updateTimeFrameLabel();
    } else {
        m_sliderStop->setValue(m_sliderStart->value() + 1);
    }
}

// ---------------------------------------------------------------- further parameters and navigation

int DialogProcessSetupWizard::getFilter() const {
    if (ui->rdo50->isChecked())
        return 50;
    if (ui->rdo60->isChecked())
        return 60;
    return -1;
}

void DialogProcessSetupWizard::initOtherParamsPage() {
    if (ui->resultsNameEdit->text().isEmpty()) {
        QString name = QStringLiteral("P=") + data(m_primaryIndex, RC::StationName).toString();
        if (!indicesEqual(m_magIndex, m_primaryIndex))
            name += QStringLiteral(" M=") + data(m_magIndex, RC::StationName).toString();
        const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
        if (indicesEqual(m_refIndex, m_magIndex))
            name += electric ? QStringLiteral(" R= (Local E)") : QStringLiteral(" R= (Local H)");
        else
            name += QStringLiteral(" R=") + data(m_refIndex, RC::StationName).toString() +
                    (electric ? QStringLiteral(" (E)") : QStringLiteral(" (H)"));
        ui->resultsNameEdit->setText(name);
    }
    toggleNavButtons(true);
}

bool DialogProcessSetupWizard::receiverCalsAgree() const {
    const auto has = [this](const QModelIndex& rec) {
        return m_calibrationModel &&
               m_calibrationModel->defaultRxCalExists(enumOf<ReceiverTypes>(data(rec, RC::RxType), RECEIVER_UNKNOWN),
                                                      data(rec, RC::InstrumentID).toInt());
    };
    const bool e = has(m_primaryIndex);
    return e == has(m_magIndex) && e == has(m_hzIndex) && e == has(m_refIndex);
}

void DialogProcessSetupWizard::nextClicked() {
    const int last = PAGE_COUNT - 1;
    if (m_currentPage < last) {
        if (!ui->buttonNext->isEnabled())
            return;
        m_currentPage = ui->stackedWidget->currentIndex() + 1;
        ui->stackedWidget->setCurrentIndex(m_currentPage);
        return;
    }
    if (m_currentPage == last) {
        if (!receiverCalsAgree()) {
            QMessageBox box(QMessageBox::Warning, tr("Missing Calibration Files"),
                            tr("WARNING: You are attempting to process data from multiple receivers as one single MT "
                               "tensor, and not all of the receivers have calibrations imported. This could lead to "
                               "processed data distortions") +
                                QStringLiteral("\n\n") +
                                tr("To obtain proper results, import calibrations for all receivers into this "
                                   "project. Please contact Veltrop via") +
                                QLatin1Char(' ') + QLatin1String(SupportAddress) +
                                tr(" if this is not possible.") + QStringLiteral("\n\n") +
                                tr("Do you want to continue?"));
            QPushButton* anyway = box.addButton(tr("Process Anyway"), QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            VtExceptionHandler::presenter()->execBox(box);
            if (box.clickedButton() != anyway)
                return;
        }
        if (ui->resultsNameEdit->currentTextValid()) {
            collectProcParams();
            accept();
        } else {
            VtExceptionHandler::presenter()->showWarning(this, tr("Invalid site name"),
                                                         VALID_NAME_MESSAGE);
        }
        return;
    }
    qWarning() << "Unexpected index for DialogProcessSetupWizard::nextClicked, closing process setup";
    close();
}

void DialogProcessSetupWizard::backClicked() {
    ui->map->clearSelection();
    m_currentPage = ui->stackedWidget->currentIndex() - 1;
    ui->stackedWidget->setCurrentIndex(m_currentPage);
}

void DialogProcessSetupWizard::rightKeyClicked() {
    if (ui->buttonNext->isEnabled())
        nextClicked();
}

void DialogProcessSetupWizard::leftKeyClicked() {
    if (ui->buttonBack->isEnabled())
        backClicked();
}

void DialogProcessSetupWizard::showPlot(int serial) {
    if (serial == 0 || !m_calibrationModel)
        return;
    const QModelIndex rec = m_currentPage == ReferencePage ? QModelIndex(m_refIndex) : QModelIndex(m_primaryIndex);
    const ReceiverTypes receiver = enumOf<ReceiverTypes>(data(rec, RC::RxType), RECEIVER_UNKNOWN);
    if (m_calibrationModel->getDefaultSensorCalPath(receiver, serial).isEmpty())
        return;
    DialogCalibration dialog(m_calibrationModel, LayoutMode(0), serial,
                             UniversalCalReader::getCalTypeFromRecType(receiver, true), true, nullptr);
    dialog.selectFirstCalFile();
    dialog.exec();
}

// ---------------------------------------------------------------- parameters

void DialogProcessSetupWizard::collectProcParams() {
    ProcParams& p = m_procParams;
    const QString eId = idOf(m_primaryIndex);
    const QString mId = idOf(m_magIndex);
    const QString rId = idOf(m_refIndex);
    const auto metadata = [](const QModelIndex& rec) {
        RecDataItemIO io(data(rec, RC::FilePath).toString(), false);
        return io.json();
    };
    p.recordings.insert(eId, metadata(m_primaryIndex));
    if (mId != eId)
        p.recordings.insert(mId, metadata(m_magIndex));
    if (rId != eId)
        p.recordings.insert(rId, metadata(m_refIndex));

    p.hzType = HzType(m_hzSourceMode);
    p.referenceType = ReferenceType(getReferenceType());
    p.magneticFromOtherRecording = !indicesEqual(m_primaryIndex, m_magIndex);
    p.hasRemote = m_channelIndices.contains(Rx) && m_channelIndices.value(Rx).isValid();
    p.processType = m_processType;
    p.calibrationUsed = m_processType == PROCESS_ORTHOGONAL;
    p.startTime = quint32(m_procStart.toSecsSinceEpoch());
    p.stopTime = quint32(m_procStop.toSecsSinceEpoch());
    // The chosen clock: the site's zone in local mode, GPS time otherwise; its own offset at the
    // chosen start, whatever clock the start was entered on.
    const QTimeZone zone = localMode() ? m_siteTimeZone : QTimeZone(0);
    p.timeZone = zone;
    p.localTime = zoneType(zone);
    p.utcOffset = zoneOffsetAt(zone, m_procStart);
    p.combFilter = qint8(getFilter());
    p.siteName = ui->resultsNameEdit->text();
    p.declination = data(m_primaryIndex, RC::Declination).toDouble() * DEG_TO_RAD;
    p.programVersion = QCoreApplication::applicationVersion();
    p.exScalSerial = ui->exCalSerialSpinBox->value();
    p.eyScalSerial = ui->eyCalSerialSpinBox->value();

    const auto receiverOf = [](const QModelIndex& rec) {
        return enumOf<ReceiverTypes>(data(rec, RC::RxType), RECEIVER_UNKNOWN);
    };
    const auto rxPath = [this, &receiverOf](const QModelIndex& rec) {
        return m_calibrationModel ? m_calibrationModel->getDefaultRxCalPath(receiverOf(rec), data(rec, RC::InstrumentID).toInt())
                                  : QString();
    };
    const auto sensorPath = [this](ReceiverTypes receiver, int serial) {
        return m_calibrationModel ? m_calibrationModel->getDefaultSensorCalPath(receiver, serial) : QString();
    };
    const auto serialOf = [this](int component) {
        return data(m_channelIndices.value(component), CC::ChanSensorSerial).toInt();
    };
    const ReceiverTypes eRx = receiverOf(m_primaryIndex);
    const ReceiverTypes mRx = receiverOf(m_magIndex);
    const ReceiverTypes rRx = receiverOf(m_refIndex);
    p.decimationScheme = schemeOf(data(m_primaryIndex, RC::DecimationScheme));
    p.decimated = data(m_primaryIndex, RC::IsDecimated).toBool();

    const auto put = [&p, this](ProcessingComponents c, const QString& rx, const QString& sensor) {
        p.channels.insert(c, ProcSetupProxyModel::buildParamsFromChannel(m_channelIndices.value(c), rx, sensor));
    };
    put(Ex, rxPath(m_primaryIndex), sensorPath(eRx, p.exScalSerial));
    put(Ey, rxPath(m_primaryIndex), sensorPath(eRx, p.eyScalSerial));
    put(Hx, rxPath(m_magIndex), sensorPath(mRx, serialOf(Hx)));
    put(Hy, rxPath(m_magIndex), sensorPath(mRx, serialOf(Hy)));
    const bool manualMag = ui->useManualMagBandRadio->isChecked();
    if (manualMag) {
        p.channels[Hy].azimuth = m_customMagAzimuth * DEG_TO_RAD;
        p.channels[Hx].azimuth = m_customMagAzimuth * DEG_TO_RAD;
    }
    if (p.hzType != HZ_NONE) {
        // Hz is calibrated with the receiver that recorded it.
        const QModelIndex hzRec = m_channelIndices.value(Hz).parent();
        put(Hz, rxPath(hzRec), sensorPath(receiverOf(hzRec), serialOf(Hz)));
        if (manualMag)
            p.channels[Hz].azimuth = m_customMagAzimuth * DEG_TO_RAD;
    }
    if (p.hasRemote) {
        put(Rx, rxPath(m_refIndex), sensorPath(rRx, serialOf(Rx)));
        put(Ry, rxPath(m_refIndex), sensorPath(rRx, serialOf(Ry)));
        if (ui->useManualRefBandRadio->isChecked() && p.referenceType == REFERENCE_MAGNETIC) {
            p.channels[Ry].azimuth = m_customRefAzimuth * DEG_TO_RAD;
            p.channels[Rx].azimuth = m_customRefAzimuth * DEG_TO_RAD;
        }
    }
    if (ui->enableRobustTemplatesChkBox->isChecked()) {
        const std::vector<RobustMetadata> robusts = ui->robustTemplateMan->getRobusts();
        p.robustTemplates = QList<RobustMetadata>(robusts.cbegin(), robusts.cend());
    }
}

// ---------------------------------------------------------------- details pop-ups

void DialogProcessSetupWizard::addPageWarnings(WizardMoreDialog& dialog, int page) {
    const QStringList texts = m_warningTexts.value(page);
    const QList<QPixmap> icons = m_warningIcons.value(page);
    for (int i = 0; i < texts.size(); ++i)
        dialog.addWarningRow(texts.at(i), icons.value(i));
}

void DialogProcessSetupWizard::buildPrimaryDetails(WizardMoreDialog& dialog) {
    const QModelIndex ex = m_channelIndices.value(Ex);
    const QModelIndex ey = m_channelIndices.value(Ey);
    dialog.addRow(tr("Station Name:"), data(m_primaryIndex, ProcSetupProxyModel::LABEL_COLUMN).toString());
    dialog.addRow(tr("Electric channels selected:"),
                  QStringLiteral("Ex = %1 , Ey = %2").arg(ex.data().toString(), ey.data().toString()));
    dialog.addRow(tr("Ex dipole length:"), data(ex, CC::ChanDipoleLength).toString());
    dialog.addRow(tr("Ey dipole length:"), data(ey, CC::ChanDipoleLength).toString());
    dialog.addRow(tr("North resistance:"), data(ex, CC::ChanPositiveResistance).toString());
    dialog.addRow(tr("South resistance:"), data(ex, CC::ChanNegativeResistance).toString());
    dialog.addRow(tr("East resistance:"), data(ey, CC::ChanPositiveResistance).toString());
    dialog.addRow(tr("West resistance:"), data(ey, CC::ChanNegativeResistance).toString());
    addPageWarnings(dialog, ElectricPage);
}

void DialogProcessSetupWizard::morePrimary() {
    WizardMoreDialog dialog(tr("Electric Components Details"), this);
    buildPrimaryDetails(dialog);
    dialog.exec();
}

void DialogProcessSetupWizard::addMagChannelDetails(WizardMoreDialog& dialog, const QModelIndex& channel,
                                                    const QString& name, ReceiverTypes receiverType) {
    const bool enabled = channel.isValid() && data(channel, CC::ChanOn, Qt::UserRole).toBool();
    dialog.addRow(tr("%1 sensor type:").arg(name),
                  enabled ? data(channel, CC::ChanSensorTypeName).toString() : tr("Not Enabled"));
    dialog.addRow(tr("%1 serial:").arg(name), enabled ? data(channel, CC::ChanSensorSerial).toString() : tr("N/A"));
    QString found = tr("N/A");
    if (enabled)
        found = m_calibrationModel && !m_calibrationModel
                                           ->getDefaultSensorCalPath(receiverType,
                                                                     data(channel, CC::ChanSensorSerial).toInt())
                                           .isEmpty()
                    ? QStringLiteral("tick")
                    : QStringLiteral("cross");
    dialog.addRow(tr("%1 calibration file found:").arg(name), found);
}

void DialogProcessSetupWizard::buildMagneticDetails(WizardMoreDialog& dialog) {
    dialog.addRow(tr("Primary station:"), data(m_primaryIndex, RC::StationName).toString());
    dialog.addRow(tr("Magnetic channels source:"),
                  indicesEqual(m_magIndex, m_primaryIndex)
                      ? tr("Local Magnetics")
                      : tr("Borrowed Magnetics (%1)").arg(m_magProxy->getCustomStationName(m_magIndex)));
    const ReceiverTypes magRx = enumOf<ReceiverTypes>(data(m_magIndex, RC::RxType), RECEIVER_UNKNOWN);
    addMagChannelDetails(dialog, m_channelIndices.value(Hx), QStringLiteral("Hx"), magRx);
    addMagChannelDetails(dialog, m_channelIndices.value(Hy), QStringLiteral("Hy"), magRx);
    const bool hasHz = m_channelIndices.contains(Hz);
    addMagChannelDetails(dialog, hasHz ? QModelIndex(m_channelIndices.value(Hz)) : QModelIndex(),
                         QStringLiteral("Hz"),
                         enumOf<ReceiverTypes>(data(m_hzIndex, RC::RxType), RECEIVER_UNKNOWN));
    dialog.addRow(tr("Selected magnetic channls:"),
                  QStringLiteral("Hx = %1, Hy = %2, Hz = %3")
                      .arg(m_channelIndices.value(Hx).data().toString(), m_channelIndices.value(Hy).data().toString(),
                           hasHz ? m_channelIndices.value(Hz).data().toString() : tr("N/A")));
    addPageWarnings(dialog, MagneticPage);
}

void DialogProcessSetupWizard::moreMagnetic() {
    WizardMoreDialog dialog(tr("Magnetic Components Details"), this);
    buildMagneticDetails(dialog);
    dialog.exec();
}

void DialogProcessSetupWizard::buildReferenceDetails(WizardMoreDialog& dialog) {
    const bool local = ui->useSameRefChansRadio->isChecked();
    const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
    QString source;
    QModelIndex first, second;
    if (local) {
        source = electric ? tr("Local (Electric)") : tr("Local (Magnetic)");
        first = m_channelIndices.value(electric ? Ex : Hx);
        second = m_channelIndices.value(electric ? Ey : Hy);
    } else {
        source = electric ? tr("Remote (Electric)") : tr("Remote (Magnetic)");
        first = m_channelIndices.value(Rx);
        second = m_channelIndices.value(Ry);
    }
    dialog.addRow(tr("Reference source:"), source);
    dialog.addRow(tr("Selected channels:"),
                  QStringLiteral("Rx = %1, Ry = %2").arg(first.data().toString(), second.data().toString()));
    if (electric) {
        dialog.addRow(tr("Rx dipole length:"), data(first, CC::ChanDipoleLength).toString());
        dialog.addRow(tr("Ry dipole length:"), data(second, CC::ChanDipoleLength).toString());
        dialog.addRow(tr("North resistance:"), data(first, CC::ChanPositiveResistance).toString());
        dialog.addRow(tr("South resistance:"), data(first, CC::ChanNegativeResistance).toString());
        dialog.addRow(tr("East resistance:"), data(second, CC::ChanPositiveResistance).toString());
        dialog.addRow(tr("West resistance:"), data(second, CC::ChanNegativeResistance).toString());
    } else {
        const ReceiverTypes refRx = enumOf<ReceiverTypes>(data(m_refIndex, RC::RxType), RECEIVER_UNKNOWN);
        addMagChannelDetails(dialog, first, QStringLiteral("Rx"), refRx);
        addMagChannelDetails(dialog, second, QStringLiteral("Ry"), refRx);
    }
    addPageWarnings(dialog, ReferencePage);
}

void DialogProcessSetupWizard::moreReference() {
    WizardMoreDialog dialog(tr("Reference Components Details"), this);
    buildReferenceDetails(dialog);
    dialog.exec();
}

void DialogProcessSetupWizard::buildTimeframeDetails(WizardMoreDialog& dialog) {
    if (localMode()) {
        const Geoname city = data(m_primaryIndex, RC::ClosestCity, Qt::UserRole).value<Geoname>();
        const QString zoneName = city.timeZone.isEmpty() ? QString::fromLatin1(m_siteTimeZone.id()) : city.timeZone;
        dialog.addRow(tr("Time zone: "), zoneName + QLatin1Char(' ') + gpsOffsetText(m_utcOffset));
    } else {
        dialog.addRow(tr("Time zone:"), tr("GPS"));
    }
    const QLocale c(QLocale::C);
    dialog.addRow(tr("Start:"), c.toString(ui->timeStart->dateTime(), QStringLiteral("MMM dd hh:mm:ss")));
    dialog.addRow(tr("Stop:"), c.toString(ui->timeStop->dateTime(), QStringLiteral("MMM dd hh:mm:ss")));
    dialog.addRow(tr("Duration:"), VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), false));
}

void DialogProcessSetupWizard::moreTimeframe() {
    WizardMoreDialog dialog(tr("Timeframe Details"), this);
    buildTimeframeDetails(dialog);
    dialog.exec();
}
