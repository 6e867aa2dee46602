/*
 * Main window of the receiver-configuration editor. Every edit goes through setData into the
 * configuration tree model, which also feeds the network settings, the GNSS widget, the schedule
 * table proxy and the receiver diagram. Accepted edits set unsavedChanges; the constructor clears
 * it at its end, after its own initial writes. When the flag is set, closeEvent asks whether to
 * save, discard or keep editing. Geometry and splitter states come from QSettings at construction
 * and are stored on close. The settings side's least width is recomputed whenever its contents
 * request a layout.
 */
#include "configeditor/ConfigCreatorWindow.h"

#include "ui_ConfigCreatorWindow.h"

#include "calibration/SensorProxyModel.h"
#include "common/VeltropUtil.h"
#include "common/WheelGuard.h"
#include "configeditor/TimezoneMenu.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigScheduleProxyModel.h"
#include "receiverconfig/DiagramDecimationScene.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>

#include "vtlib/base/TransmitterTypes.h"

namespace {
// Settings group holding this window's geometry and splitter states.
const char kWindowGroup[] = "ConfigCreatorWindow";
}

ConfigCreatorWindow::ConfigCreatorWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::ConfigCreatorWindow) {
    decimationList.setSourceModel(&decimationModel);
    // The window deletes itself once closed, so nothing may keep a pointer to it past close.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->networkConfig->setModel(&model);
    sensorList = new SensorProxyModel(&sensorModel, this);

    scheduleMenu = new QMenu(this);
    removeAction = new QAction(QIcon(QStringLiteral(":/icons/fugue/minus-circle.png")), tr("Remove"), scheduleMenu);
    connect(removeAction, &QAction::triggered, this, &ConfigCreatorWindow::removeSchedule);
    scheduleMenu->addAction(removeAction);

    // Sized once before the filters below exist, so a width holds before any layout request
    // arrives.
    fitSettingsWidth();
    // Help buttons and pages that show up later, and the style's fonts once polished, widen the
    // settings: their least width follows.
    ui->channelSettingsContents->installEventFilter(this);
    ui->configLayoutContents->installEventFilter(this);
    // Settings scroll: the wheel over them scrolls until the user clicks or tabs into a box.
    WheelGuard::install(ui->channelSettingsContents);
    WheelGuard::install(ui->configLayoutContents);

    // Restoring geometry may already show the window (full screen, maximized or its saved size),
    // so showEvent can run from here, before the rest of the set-up.
    loadSettings();

    ui->scheduleArea->hide();
    ui->lbl_dipole->hide();
    ui->dipole_info->hide();
    ui->elecDipoleDist->hide();

    ui->elecLPFComboBox->setModel(&elecLPFList);
    ui->elecLPFComboBox->setModelColumn(1);
    ui->magLPFComboBox->setModel(&magLPFList);
    ui->magLPFComboBox->setModelColumn(1);
    // Both filter lists follow the receiver's filter range family, except that a TDEM survey fixes
    // the magnetic list to range 5.
    const int family = receiverInt(ReceiverPanelItem::LpfRange);
    elecLPFList.setRangeFilter(family);
    magLPFList.setRangeFilter(surveyTechnique() == SURVEY_TECHNIQUE_TDEM ? 5 : family);

    elecGainList.setGroupingFilter(GAIN_GROUP_ELECTRIC);
    magGainList.setGroupingFilter(SENSOR_KCR140);
    magGainList.setGroupingFilter(GAIN_GROUP_MAGNETIC_3);
    ui->elecGainComboBox->setModel(&elecGainList);
    ui->elecGainComboBox->setModelColumn(1);
    ui->magGainComboBox->setModel(&magGainList);
    ui->magGainComboBox->setModelColumn(1);

    ui->configSettingsStackedWidget->setCurrentIndex(0);
    ui->configSettingsStackedWidget->hide();

    ui->magSensorTypeComboBox->setModel(sensorList);
    ui->magSensorTypeComboBox->setModelColumn(1);
    ui->gnssWidget->setModel(&model);

    // The schedule table views the same model through its own proxy, owned by this window.
    auto* scheduleTable = new ConfigScheduleProxyModel(this);
    scheduleTable->setSourceModel(&model);
    ui->scheduledItemTable->setModel(scheduleTable);
    ui->scheduledItemTable->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->scheduledItemTable->setRowHidden(0, true);

    scheduleActions = new QActionGroup(this);
    for (QAction* action : {ui->actionManual, ui->actionAutomatic_Start, ui->actionSingle_Shot, ui->actionDaily,
                            ui->actionWeekly})
        scheduleActions->addAction(action);
    // Scheduled configurations can be added only for single, daily and weekly schedules. Any other
    // type, or NoSchedule, disables the action.
    const int type = scheduleType();
    ui->actionAdd_Scheduled_Configuration->setEnabled(type == Single || type == Daily || type == Weekly);

    receiverActions = new QActionGroup(this);
    const QList<QPair<QAction*, ReceiverTypes>> receivers = {
        {ui->actionKVR4M, RECEIVER_KVR4M}, {ui->actionKVR6, RECEIVER_KVR6E}, {ui->actionZNL6, RECEIVER_ZNL6E},
        {ui->actionZT40, RECEIVER_ZT40},   {ui->actionKVR4N, RECEIVER_KVR4N}, {ui->actionKVR1M, RECEIVER_KVR1M}};
    for (const auto& receiver : receivers) {
        // Each action carries its receiver type as data, which the triggered handler connected
        // below reads back.
        receiver.first->setData(static_cast<int>(receiver.second));
        receiverActions->addAction(receiver.first);
    }

    timezoneActions = new QActionGroup(this);
    buildTimezoneMenu();
    // Lets the long zone list scroll inside its menu.
    ui->menuTimezone->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));

    refreshChannelList();
    ui->surveyNameEntry->setText(data(model.getMetaIndex(ConfigMetaItem::SurveyName)).toString());
    ui->companyEntry->setText(data(model.getMetaIndex(ConfigMetaItem::CompanyName)).toString());
    ui->layoutGeometryComboBox->blockSignals(true);
    ui->layoutGeometryComboBox->setCurrentIndex(metaInt(ConfigMetaItem::LayoutGeometry));
    ui->layoutGeometryComboBox->blockSignals(false);

    // Connected before the first refresh, so the stored zone (or the system's) is written with
    // its offset for today; the flag is cleared at the end of construction.
    connect(timezoneActions, &QActionGroup::triggered, this,
            [this](QAction* action) { changeTimeZone(timezoneActions->actions().indexOf(action)); });
    refreshScheduleTitle();
    refreshActions();

    receiverSceneItem = new DiagramReceiverScene(&model, this);
    decimationSceneItem = new DiagramDecimationScene(this);
    receiverSceneItem->setBackgroundBrush(Qt::white);
    ui->receiverGraphicsView->setScene(receiverSceneItem);
    ui->receiverGraphicsView->setDragMode(QGraphicsView::ScrollHandDrag);

    ui->scheduledItemTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The same highlight colours go in every colour group, so the selected schedule row looks
    // alike whether the table is active, inactive or disabled.
    QPalette palette = ui->scheduledItemTable->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, QColor(153, 204, 255));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    ui->scheduledItemTable->setPalette(palette);
    // Clicks still select a schedule through clicked() without the table taking keyboard focus.
    ui->scheduledItemTable->setFocusPolicy(Qt::NoFocus);

    refreshScheduleTableSelection();
    setupDecComboBox();
    updateCurrentDataDensity(ui->continuousSamplingRadioBtn->isChecked());

    chooseDrawing();
    // Writes made during construction, such as the time zone, are not user edits, so the flag is
    // cleared only after all of them.
    unsavedChanges = false;

    // Connected after construction's own writes, so those writes do not trigger a channel refresh.
    connect(&model, qOverload<>(&ConfigTreeModel::dataChanged), this,
            &ConfigCreatorWindow::refreshSelectedChannelSettings);
    connect(ui->networkConfig, &ConfigNetworkSettings::changesMade, this, [this] { unsavedChanges = true; });
    connect(ui->channelComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { setSelectedChannel(ui->channelComboBox->itemText(index)); });
    connect(ui->elecEnabledCheckBox, &QCheckBox::toggled, this, &ConfigCreatorWindow::setEnabled);
    connect(ui->magEnabledCheckBox, &QCheckBox::toggled, this, &ConfigCreatorWindow::setEnabled);
    connect(ui->elecGainComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &ConfigCreatorWindow::setGain);
    connect(ui->magGainComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &ConfigCreatorWindow::setGain);
    connect(ui->elecLPFComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigCreatorWindow::setLowPassFilter);
    connect(ui->magLPFComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigCreatorWindow::setLowPassFilter);
    connect(ui->elecPosLength, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConfigCreatorWindow::setPosElecDist);
    connect(ui->elecNegLength, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConfigCreatorWindow::setNegElecDist);
    connect(ui->elecDipoleDist, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConfigCreatorWindow::setDipoleDist);
    connect(ui->magSensorTypeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigCreatorWindow::setSensorType);
    connect(ui->magSerialNumEntry, qOverload<int>(&QSpinBox::valueChanged), this,
            &ConfigCreatorWindow::setSensorSerialNumber);
    connect(ui->layoutGeometryComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigCreatorWindow::setLayoutGeometry);
    // textEdited fires for typing only, so filling these fields from code writes nothing back to
    // the model.
    connect(ui->surveyNameEntry, &QLineEdit::textEdited, this, &ConfigCreatorWindow::setSurveyName);
    connect(ui->companyEntry, &QLineEdit::textEdited, this, &ConfigCreatorWindow::setCompanyName);
    connect(ui->siteNameEntry, &QLineEdit::textEdited, this, &ConfigCreatorWindow::setStationName);
    connect(ui->operatorEntry, &QLineEdit::textEdited, this, &ConfigCreatorWindow::setOperators);
    // textChanged also fires when the notes are set from code, unlike the textEdited used for the
    // line edits.
    connect(ui->configNotesEntry, &QPlainTextEdit::textChanged, this,
            [this] { setConfigNotes(ui->configNotesEntry->toPlainText()); });
    connect(ui->continuousSamplingRadioBtn, &QRadioButton::toggled, this,
            &ConfigCreatorWindow::updateCurrentDataDensity);
    connect(ui->decSchemeCmb, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigCreatorWindow::setDataDensity);
    connect(ui->dataDensityHelpK712, &QToolButton::clicked, this, &ConfigCreatorWindow::showDataDensityHelp);
    connect(ui->enableRTMTCheck, &QCheckBox::toggled, this, &ConfigCreatorWindow::setRTMTEnabled);
    connect(ui->rtmtModeHelp, &QToolButton::clicked, this, &ConfigCreatorWindow::showRTMTHelp);
    connect(ui->eleclowPassFilterHelpK712, &QToolButton::clicked, this, &ConfigCreatorWindow::showElecLPFTooltip);
    connect(ui->maglowPassFilterHelpK712, &QToolButton::clicked, this, &ConfigCreatorWindow::showMagLPFTooltip);
    for (QAction* action : receiverActions->actions())
        connect(action, &QAction::triggered, this,
                [this, action] { changeReceiverType(static_cast<ReceiverTypes>(action->data().toInt())); });
    connect(ui->autoPowerModeCheckBox, &QCheckBox::stateChanged, this, &ConfigCreatorWindow::setPowerRecovery);
    const QList<QAction*> typeActions = scheduleActions->actions();
    // The type is the action's position in the group. So the order added above (manual, automatic
    // start, single shot, daily, weekly) must match ScheduleTypes.
    for (int t = 0; t < typeActions.size(); ++t)
        connect(typeActions[t], &QAction::triggered, this, [this, t] { changeScheduleType(static_cast<ScheduleTypes>(t)); });
    connect(ui->actionAdd_Scheduled_Configuration, &QAction::triggered, this, &ConfigCreatorWindow::addScheduledItem);
    connect(ui->scheduledItemTable, &QTableView::clicked, this,
            qOverload<const QModelIndex&>(&ConfigCreatorWindow::setSelectedSchedule));
    connect(ui->scheduledItemTable, &QTableView::customContextMenuRequested, this,
            &ConfigCreatorWindow::customScheduleContextMenu);
    // Clicking a channel in the diagram selects it in the combo box, whose index handler then sets
    // the selected channel.
    connect(receiverSceneItem, &DiagramReceiverScene::itemSelected, ui->channelComboBox, &QComboBox::setCurrentText);
    connect(ui->actionNew, &QAction::triggered, this, &ConfigCreatorWindow::newConfiguration);
    connect(ui->actionOpen, &QAction::triggered, this, &ConfigCreatorWindow::loadConfiguration);
    connect(ui->actionSave, &QAction::triggered, this, [this] { processSaveRequest(false); });
    // Checking shows the decimation drawing only in decimated sampling; unchecking always returns
    // to the receiver drawing.
    connect(ui->viewGraphicSchemeCheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Checked) {
            if (ui->decimatedSamplingRadioBtn->isChecked())
                ui->receiverGraphicsView->setScene(decimationSceneItem);
        } else {
            ui->receiverGraphicsView->setScene(receiverSceneItem);
        }
    });
    connect(ui->stackingFreqTableBtn, &QPushButton::clicked, this, &ConfigCreatorWindow::showFreqSchedule);

    ui->rtmtLine->hide();
    ui->rtmtLabel->hide();
    ui->rtmtModeHelp->hide();
    ui->enableRTMTCheck->hide();

    ui->siteNameEntry->setRegExpValidator(QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive));
    ui->siteNameEntry->setValidatorToolTip(VALID_NAME_MESSAGE);
}

ConfigCreatorWindow::~ConfigCreatorWindow() {
    delete ui;
}

QGraphicsScene* ConfigCreatorWindow::receiverScene() const {
    return receiverSceneItem;
}

QGraphicsScene* ConfigCreatorWindow::decimationScene() const {
    return decimationSceneItem;
}

void ConfigCreatorWindow::buildTimezoneMenu() {
    TimezoneMenu::populate(timezones, ui->menuTimezone, timezoneActions);
}

void ConfigCreatorWindow::changeTimeZone(int timeZoneIndex) {
    // The offset is written for the given index as it is. The name falls back to the default zone
    // when the index lies outside the label list; for example, index 40 with 30 labels and default
    // 5 writes label 5. It is skipped when the default is outside too.
    if (setData(model.getMetaIndex(ConfigMetaItem::UtcOffset), timezones.getOffset(timeZoneIndex)))
        unsavedChanges = true;
    const int k = timeZoneIndex >= 0 && timeZoneIndex < timezones.labels.size() ? timeZoneIndex : timezones.defaultIndex;
    if (k >= 0 && k < timezones.labels.size() &&
        setData(model.getMetaIndex(ConfigMetaItem::TimeZoneName), timezones.labels.at(k)))
        unsavedChanges = true;
    refreshScheduleTitle();
}

void ConfigCreatorWindow::chooseDrawing() {
    // Unless the scheme view is both enabled and checked, the receiver drawing is shown; otherwise
    // the current scene is kept.
    if (!(ui->viewGraphicSchemeCheckBox->isEnabled() && ui->viewGraphicSchemeCheckBox->isChecked()))
        ui->receiverGraphicsView->setScene(receiverSceneItem);
}

void ConfigCreatorWindow::setPowerRecovery(int state) {
    // A user's toggle is an edit like any other; the copy's own unchecking is cleared by the
    // copy itself.
    if (setData(model.getMetaIndex(ConfigMetaItem::PowerRecoveryEnabled), state == Qt::Checked))
        unsavedChanges = true;
}

void ConfigCreatorWindow::loadSettings() {
    // Default division first; a saved state restored below replaces it.
    ui->verticalSplitter->setSizes({1100, 100});
    ui->tableDiagramSplitter->setSizes({500, 200});
    QSettings settings;
    settings.beginGroup(QLatin1String(kWindowGroup));
    // Remembers which splitters had no saved state, so showEvent applies the default division to
    // those only.
    splitVertical = !settings.contains(QStringLiteral("verticalSplitter"));
    splitDiagram = !settings.contains(QStringLiteral("tableDiagramSplitter"));
    // Saved geometry is used only when size, maximized and full screen are all stored. Otherwise
    // the window gets 1200×700 and is not shown here.
    if (settings.contains(QStringLiteral("size")) && settings.contains(QStringLiteral("maximized")) &&
        settings.contains(QStringLiteral("fullscreen"))) {
        if (settings.value(QStringLiteral("fullscreen")).toBool()) {
            resize(1200, 700);
            showFullScreen();
        } else if (settings.value(QStringLiteral("maximized")).toBool()) {
            showMaximized();
        } else {
            resize(settings.value(QStringLiteral("size")).toSize());
            show();
        }
    } else {
        resize(1200, 700);
    }
    if (settings.contains(QStringLiteral("position"))) {
        const QPoint position = settings.value(QStringLiteral("position")).toPoint();
        if (VeltropUtil::pointExistsInScreenGeometry(position))
            move(position);
    }
    const QList<QPair<QSplitter*, QString>> splitters = {{ui->verticalSplitter, QStringLiteral("verticalSplitter")},
                                                         {ui->tableDiagramSplitter, QStringLiteral("tableDiagramSplitter")},
                                                         {ui->settingsLayoutSplitter, QStringLiteral("settingsLayoutSplitter")}};
    for (const auto& splitter : splitters)
        if (settings.contains(splitter.second))
            splitter.first->restoreState(settings.value(splitter.second).toByteArray());
    settings.endGroup();
}

void ConfigCreatorWindow::saveSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(kWindowGroup));
    // Stored whatever the window's state, so the next construction can choose among full screen,
    // maximized and the saved size.
    settings.setValue(QStringLiteral("fullscreen"), isFullScreen());
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.setValue(QStringLiteral("position"), pos());
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("verticalSplitter"), ui->verticalSplitter->saveState());
    settings.setValue(QStringLiteral("tableDiagramSplitter"), ui->tableDiagramSplitter->saveState());
    settings.setValue(QStringLiteral("settingsLayoutSplitter"), ui->settingsLayoutSplitter->saveState());
    settings.endGroup();
    // The base sample rate and the selected schedule's recording mode and decimation scheme go
    // under their own group, apart from this window's geometry.
    settings.beginGroup(QStringLiteral("DecimationScheme"));
    settings.setValue(QStringLiteral("sampleRate"), receiverInt(ReceiverPanelItem::BaseSampleRate));
    settings.setValue(QStringLiteral("recordingMode"),
                      data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::Mode)).toInt());
    settings.setValue(QStringLiteral("decSchemeId"),
                      data(model.getScheduledItemIndex(selectedSchedule, ScheduleDataItem::DecimationScheme)).toInt());
    settings.endGroup();
}

void ConfigCreatorWindow::fitSettingsWidth() {
    // The settings side keeps the width its widest page needs, so no label is cut off
    // whatever the division of the main splitter.
    int settingsWidth = ui->configLayoutContents->minimumSizeHint().width();
    // The network page scrolls; the channel pages set the width.
    for (QWidget* page : {ui->electricSettings, ui->magneticSettings, ui->gnssSettings})
        settingsWidth = qMax(settingsWidth, page->minimumSizeHint().width());
    // The receiver group box is measured too, so the side never squeezes it below its own least
    // width.
    settingsWidth = qMax(settingsWidth, ui->ZRVRxSettingsGroupBox->minimumSizeHint().width());
    // Adds the scroll bar's extent and a fixed 64-pixel margin to the widest content.
    const int width = settingsWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 64;
    // Compared first, so an unchanged width sets nothing and starts no relayout.
    if (ui->settingsLayoutSplitter->minimumWidth() != width)
        ui->settingsLayoutSplitter->setMinimumWidth(width);
}

bool ConfigCreatorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the two settings contents watched in the constructor resize the side; every event still
    // goes on to the base filter.
    if (event->type() == QEvent::LayoutRequest &&
        (watched == ui->channelSettingsContents || watched == ui->configLayoutContents))
        fitSettingsWidth();
    return QMainWindow::eventFilter(watched, event);
}

void ConfigCreatorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    fitSettingsWidth(); // now with the fonts of the polished widgets
    // A hidden window's splitters have no width yet, so the first division is repeated here.
    if (splitVertical)
        ui->verticalSplitter->setSizes({1100, 100});
    if (splitDiagram)
        ui->tableDiagramSplitter->setSizes({500, 200});
    // Cleared after the first show, so later shows keep the user's division.
    splitVertical = splitDiagram = false;
}

void ConfigCreatorWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes through close(), so the unsaved-changes question still comes.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ConfigCreatorWindow::closeEvent(QCloseEvent* event) {
    // With nothing to lose, geometry is stored and the window closes without asking.
    if (!unsavedChanges) {
        saveSettings();
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                    tr("There are unsaved changes made to the current configuration"));
    QPushButton* save = box.addButton(tr("&Save and Exit"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr("Discard and E&xit"), QMessageBox::RejectRole);
    QPushButton* keep = box.addButton(tr("&Continue Editing"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape on the question means Continue Editing, not Discard.
    box.setEscapeButton(keep);
    showBox(box);
    QAbstractButton* clicked = box.clickedButton();
    // Save closes only when the save was not cancelled; geometry is stored either way.
    if (clicked == save) {
        if (processSaveRequest(true) == Cancelled)
            event->ignore();
        else
            event->accept();
        saveSettings();
    } else if (clicked == discard) {
        saveSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

// Goes through the exception handler's presenter, so every message box of this window is shown the
// same way.
int ConfigCreatorWindow::showBox(QMessageBox& box) {
    return VtExceptionHandler::presenter()->execBox(box);
}

bool ConfigCreatorWindow::setData(const QModelIndex& index, const QVariant& value) {
    // Only a value the model accepts marks the configuration changed.
    if (!model.setData(index, value))
        return false;
    unsavedChanges = true;
    return true;
}

QVariant ConfigCreatorWindow::data(const QModelIndex& index, int role) const {
    return model.data(index, role);
}

int ConfigCreatorWindow::metaInt(int column) const {
    return configValueToInt(data(model.getMetaIndex(column)));
}

// Reads a receiver field as an int through configValueToInt, as metaInt does for the meta fields.
int ConfigCreatorWindow::receiverInt(int column) const {
    return configValueToInt(data(model.getReceiverIndex(column)));
}

int ConfigCreatorWindow::scheduleType() const {
    bool ok = false;
    // A schedule type that fails to convert reads as NoSchedule, so callers always get a defined
    // type.
    const int type = configValueToInt(data(model.getScheduleIndex(ScheduleTypeItem::ScheduleType)), &ok);
    return ok ? type : NoSchedule;
}

int ConfigCreatorWindow::scheduleRowCount() const {
    // Counts the children of the schedule index at column 0.
    return model.rowCount(model.getScheduleIndex(0));
}

int ConfigCreatorWindow::surveyTechnique() const {
    return metaInt(ConfigMetaItem::SurveyTechnique);
}
