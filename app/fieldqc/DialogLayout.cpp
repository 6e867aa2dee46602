#include "fieldqc/DialogLayout.h"

#include "ui_DialogLayout.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/SaveJsonCode.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "common/ProcParams.h"
#include "fieldqc/DialogFieldCSAMT.h"
#include "fieldqc/DialogFieldResistivity.h"
#include "fieldqc/FieldQcProjectWindow.h"
#include "fieldqc/ZKJ31APNTSetup.h"
#include "pnt/DialogPNTPlot.h"
#include "pnt/DialogPNTSetup.h"
#include "setup/DialogProcessSetupWizard.h"
#include "tdem/DialogFieldTDEM.h"
#include "fieldqc/TdemEditStationWidget.h"
#include "receditors/DialogAdvTDEMProcSettings.h"
#include "receditors/DialogCSAMTMagneticSelector.h"
#include "receditors/DialogJEXSelector.h"
#include "receditors/DialogRecordingDetails.h"
#include "receditors/RecordingDataWidgetMapper.h"
#include "receditors/VtEventFilter.h"
#include "receiverconfig/LayoutGeometries.h"
#include "receiverconfig/SensorRangeCalculator.h"
#include "recordings/RecItemDelegate.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/WarningInfo.h"
#include "viewers/ExternalFileViewer.h"
#include "viewers/StackedTsViewer.h"
#include "viewers/VtChannelDataViewer.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/recording/ChannelMap.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
const char* const kSettingsGroup = "DialogLayoutEval";

// Runs a callable when the scope ends, whatever way it ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() { m_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};

// The text editors claim Escape for themselves; while editing it belongs to the bar's Cancel.
class EscapeToBar : public QObject {
public:
    EscapeToBar(QWidget* bar, QObject* parent) : QObject(parent), m_bar(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            m_bar->isVisible()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_bar;
};

QStringList channelTags(const QModelIndex& recording) {
    QStringList tags;
    const ChannelMap map =
        recording.sibling(recording.row(), RC::ChannelMapCol).data(Qt::DisplayRole).value<ChannelMap>();
    for (const std::string& tag : map.getChannelTagList())
        tags << QString::fromStdString(tag);
    return tags;
}
} // namespace

DialogLayout::DialogLayout(RecordingProxyModel* model, LayoutMode mode, SensorProxyModel* sensors,
                           CalibrationModel* calibrations, QWidget* parent)
    : QDialog(parent), layoutMode(mode), recordingModel(model), calibrationModel(calibrations),
      sensorModel(sensors), parentWindow(parent), ui(std::make_unique<Ui::DialogLayout>()) {
    ui->setupUi(this);
    processType = 0;
    // The TDEM panel opens its station editor through this factory.
    if (!TdemMagMetaWidget::hasStationEditorFactory())
        TdemMagMetaWidget::setStationEditorFactory(
            [](const QPersistentModelIndex& channel) { return new TdemEditStationWidget(channel, nullptr); });
    setupForm();
    setupBindings();
    setupPanels();
    if (layoutMode == LayoutFieldQC)
        restoreGeometrySettings();
    connectEditSignals();
    indexSelectionChanged(-1);
}

DialogLayout::~DialogLayout() {
    for (QWidget* panel : std::initializer_list<QWidget*>{ui->elecWidget, ui->csamtElecWidget, ui->magWidget,
                                                          ui->tdemMagWidget})
        panel->removeEventFilter(eventFilter);
    delete mapper;
}

void DialogLayout::setupForm() {
    eventFilter = new VtEventFilter(this);
    ui->comboLayoutType->installEventFilter(eventFilter);
    ui->declinationSpinBox->installEventFilter(eventFilter);
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget})
        panel->setEventFilter(eventFilter);

    ui->layoutMessage->setIcon(QIcon(QStringLiteral(":/icons/fugue/pencil--exclamation.png")));
    ui->channelWarningsIcon->hide();
    ui->channelWarningsLbl->hide();
    QIcon warningIcon(QStringLiteral(":/icons/fugue/exclamation.png"));
    warningIcon.addFile(QStringLiteral(":icons/fugue/exclamation.png"), QSize(), QIcon::Disabled);
    ui->recordingWarningsBtn->setIcon(warningIcon);
    ui->recordingWarningsBtn->hide();
    ui->lblWarning->hide();
    ui->lblNotProcessed->hide();

    auto* saveAction = new QAction(QIcon(QStringLiteral(":/icons/fugue/disk.png")), tr("Save"), this);
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto* cancelAction = new QAction(QIcon(QStringLiteral(":/icons/fugue/cross-circle.png")), tr("Cancel"), this);
    cancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    ui->layoutMessage->addAction(saveAction, VtMessageWidget::AcceptRole);
    ui->layoutMessage->addAction(cancelAction, VtMessageWidget::RejectRole);
    ui->layoutMessage->hide();
    connect(saveAction, &QAction::triggered, this, &DialogLayout::save);
    connect(cancelAction, &QAction::triggered, this, &DialogLayout::revertChanges);

    connect(ui->magWidget, &MagMetaWidget::calButtonPressed, this, &DialogLayout::viewCalibrationPlot);
    connect(ui->jexWidget, &JexMetaWidget::calButtonPressed, this, &DialogLayout::viewCalibrationPlot);
    connect(ui->magWidget, &MagMetaWidget::magSourceChanged, this, &DialogLayout::editCsamtMagSourceRequested);
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::jexSourceChanged, this, &DialogLayout::editJexSourceRequested);
    connect(ui->exportTSBtn, &QPushButton::clicked, this, &DialogLayout::exportTimeSeries);
    connect(ui->attachmentBtn, &QPushButton::clicked, this, &DialogLayout::openAttachments);
    connect(ui->statusIndicatorsButton, &QPushButton::clicked, this, &DialogLayout::openRecordingDetails);
    connect(this, &DialogLayout::hideEditStationsRequested, ui->csamtElecWidget,
            &CsamtElecMetaWidget::hideEditStations);
    connect(ui->advancedBtn, &QPushButton::clicked, this, &DialogLayout::editAdvTDEMProcSettingsRequested);

    if (layoutMode != LayoutProjectLibrary) {
        ui->buttonDeleteRec->hide();
        ui->attachmentBtn->hide();
        ui->exportTSBtn->hide();
    }
    editState = Ignoring;
}

void DialogLayout::setupBindings() {
    mapper = new RecordingDataWidgetMapper();
    mapper->setModel(recordingModel);
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper->setItemDelegate(new RecItemDelegate(mapper));
    ui->cmbList->setModel(recordingModel);
    ui->cmbList->setModelColumn(RC::StationNameWithDuration);
    mapper->addMapping(ui->cmbList, RC::StationNameWithDuration);
    mapper->addMapping(ui->lblInstrumentID, RC::UniqueID);
    mapper->addMapping(ui->edtSiteName, RC::StationName);
    mapper->addMapping(ui->edtSurveyName, RC::SurveyName);
    mapper->addMapping(ui->edtCompanyName, RC::CompanyName);
    mapper->addMapping(ui->edtOperator, RC::Operators);
    mapper->addMapping(ui->edtNotes, RC::Notes, "plainText");
    mapper->addMapping(ui->lblStartTime, RC::StartTimeText);
    mapper->addMapping(ui->lblStopTime, RC::StopTimeText);
    mapper->addMapping(ui->lblDuration, RC::Duration);
    mapper->addMapping(ui->statusButtonGroup, RC::SiteStatus, "status");
    mapper->addMapping(ui->comboLayoutType, RC::LayoutType, "currentIndex");
    mapper->addMapping(ui->declinationSpinBox, RC::Declination);
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget}) {
        mapper->panels.append(panel);
        panel->setDataWidgetMapper(recordingModel, mapper);
    }
    ui->jexWidget->setDataWidgetMapper(mapper);

    connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, &DialogLayout::indexSelectionChanged);
    connect(mapper, &RecordingDataWidgetMapper::beginIndexChange, this, &DialogLayout::disableEditMode);
    connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, &DialogLayout::enableEditMode);
    connect(this, &DialogLayout::updateRequested, mapper, &RecordingDataWidgetMapper::refreshChanWidgets);
    connect(ui->cmbList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&DialogLayout::setRecording));
    connect(ui->btnPrevious, &QPushButton::clicked, this, [this] {
        if (mapper->row() > 0)
            moveTo(recordingModel->index(mapper->row() - 1, 0));
    });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] {
        if (mapper->row() + 1 < recordingModel->rowCount())
            moveTo(recordingModel->index(mapper->row() + 1, 0));
    });
}

void DialogLayout::setupPanels() {
    ui->elecWidget->setSensorModel(sensorModel);
    ui->csamtElecWidget->setSensorModel(sensorModel);
    ui->jexWidget->setup(recordingModel, sensorModel, calibrationModel);
    ui->magWidget->setSensorModel(sensorModel);
    if (calibrationModel)
        ui->magWidget->setCalibrationModel(calibrationModel);
    ui->tdemMagWidget->setSensorModel(sensorModel);
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget})
        panel->setLayoutMode(layoutMode);
}

void DialogLayout::restoreGeometrySettings() {
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QSize size = settings.value(QStringLiteral("size")).toSize();
    if (size.isValid()) {
        resize(size);
        sizeRestored = true;
    }
    if (settings.contains(QStringLiteral("pos"))) {
        const QPoint pos = settings.value(QStringLiteral("pos")).toPoint();
        if (VeltropUtil::pointExistsInScreenGeometry(pos))
            move(pos);
    }
    settings.endGroup();
}

// The form's own width is narrower than the MT and CSAMT channel panels; without a size the
// user chose, open wide enough that no column hides behind a horizontal scroll bar.
void DialogLayout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (sizeRestored)
        return;
    sizeRestored = true;
    ui->scrollAreaWidgetContents->adjustSize();
    const int content = std::max(ui->scrollAreaWidgetContents->minimumSizeHint().width(),
                                 ui->scrollAreaWidgetContents->sizeHint().width());
    const int needed = content + 2 * ui->scrollArea->frameWidth() +
                       ui->scrollArea->verticalScrollBar()->sizeHint().width() + (width() - ui->scrollArea->width());
    int limit = needed;
    if (const QScreen* s = screen())
        limit = s->availableGeometry().width();
    if (needed > width())
        resize(std::min(needed, limit), height());
}

void DialogLayout::connectEditSignals() {
    auto* escape = new EscapeToBar(ui->layoutMessage, this);
    for (QLineEdit* edit : {ui->edtSiteName, ui->edtSurveyName, ui->edtCompanyName, ui->edtOperator}) {
        connect(edit, &QLineEdit::textEdited, this, &DialogLayout::enterEditMode);
        edit->installEventFilter(escape);
    }
    ui->edtNotes->installEventFilter(escape);
    connect(ui->edtNotes, &QPlainTextEdit::textChanged, this, &DialogLayout::enterEditMode);
    connect(ui->declinationSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DialogLayout::enterEditMode);
    connect(ui->statusButtonGroup, &StatusButtonGroup::selectionChanged, this, &DialogLayout::enterEditMode);
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget})
        connect(panel, &ChanMetaWidget::dataChanged, this, &DialogLayout::enterEditMode);
    connect(ui->buttonDeleteRec, &QPushButton::clicked, this, &DialogLayout::deleteRec);
    connect(ui->comboLayoutType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogLayout::layoutTypeChanged);
    connect(ui->buttonProcess, &QPushButton::clicked, this, &DialogLayout::processClicked);
    connect(ui->buttonTs, &QPushButton::clicked, this, [this] { viewChannelData(ViewTimeSeries); });
    connect(ui->buttonSpectra, &QPushButton::clicked, this, [this] { viewChannelData(ViewSpectra); });
    connect(ui->recordingWarningsBtn, &QToolButton::clicked, ui->statusIndicatorsButton, &QPushButton::click);

    connect(ui->magWidget, &MagMetaWidget::sensorTypeChanged, this,
            [this](const QString& tag) { sensorChangedTags.insert(tag); });
    connect(ui->magWidget, &MagMetaWidget::sensorSerialChanged, this, [this] { calibrationChanged = true; });
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::sensorSerialChanged, this, [this] { calibrationChanged = true; });
    connect(ui->csamtElecWidget, &CsamtElecMetaWidget::stationPolarityChanged, this,
            [this](const QString& tag) { stationChangedTags.insert(tag); });
    connect(ui->csamtElecWidget, &CsamtElecMetaWidget::stationDataChanged, this, &DialogLayout::stationDataChanged);
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::stationLocationUpdated, this, [this] {
        save();
        emit stationLocationUpdated();
    });
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::refreshSelectedSite, this, &DialogLayout::TDEMMetaDataChanged);
    connect(ui->jexWidget, &JexMetaWidget::refreshTDEMProcessSite, this, &DialogLayout::JEXMetaDataChanged);
    connect(ui->csamtElecWidget, &CsamtElecMetaWidget::openProjectSettingsRequested, this,
            &DialogLayout::openProjectSettings);
    if (calibrationModel) {
        for (auto signal : {&CalibrationModel::calibrationsAdded, &CalibrationModel::calibrationsRemoved}) {
            connect(calibrationModel, signal, ui->magWidget, &MagMetaWidget::refreshSensorCalBtns);
            connect(calibrationModel, signal, ui->jexWidget, &JexMetaWidget::refreshSensorCalBtns);
        }
    }
    connect(this, &DialogLayout::ignoreChanges, this,
            [this](bool ignore) { editState = ignore ? Ignoring : Tracking; });

    connect(ui->cmbList, QOverload<int>::of(&QComboBox::highlighted), this, [this](int row) {
        emit itemHovered(recordingModel->index(row, RC::UniqueID).data().toString());
    });
    connect(recordingModel, &RecordingProxyModel::filterEnd, this, [this] {
        ui->cmbList->setCurrentIndex(-1);
        updateBtnStates();
    });
    recordingModel->sort(RC::StationNameWithDuration, Qt::AscendingOrder);
    connect(recordingModel, &QAbstractItemModel::rowsRemoved, this, &DialogLayout::updateBtnStates);
}

// ---------------------------------------------------------------------------
// Showing a recording

void DialogLayout::setRecording(QPersistentModelIndex sourceIndex) {
    moveTo(recordingModel->mapFromSource(sourceIndex).siblingAtColumn(0));
}

void DialogLayout::setRecording(int modelRow) {
    if (modelRow == mapper->row())
        return;
    moveTo(modelRow >= 0 ? recordingModel->index(modelRow, 0) : QModelIndex());
}

void DialogLayout::setNoSelection() {
    resolveUnsavedEdits();
    ui->cmbList->setCurrentIndex(-1);
    mapper->setCurrentIndex(-1);
}

void DialogLayout::moveTo(const QPersistentModelIndex& target) {
    if (resolving)
        return;
    resolveUnsavedEdits();
    mapper->setCurrentIndex(target.isValid() ? target.row() : -1);
}

void DialogLayout::resolveUnsavedEdits() {
    if (editState != Editing || resolving || !currentIndex.isValid())
        return;
    resolving = true;
    ScopeExit done([this] { resolving = false; });
    QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                    tr("There are unsaved changes made to the current layout."));
    QPushButton* saveBtn = box.addButton(QStringLiteral("&Save changes"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("&Discard changes"), QMessageBox::RejectRole);
    box.setDefaultButton(saveBtn);
    VtExceptionHandler::presenter()->execBox(box);
    if (box.clickedButton() == saveBtn) {
        try {
            save();
        } catch (const VtException& e) {
            // The selection has moved on already: report the refusal, then drop the edits.
            VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                         QString::fromStdString(e.location), e.type);
        }
    }
    if (editState == Editing)
        revertChanges();
}

void DialogLayout::indexSelectionChanged(int row) {
    currentIndex = row >= 0 ? QPersistentModelIndex(recordingModel->index(row, 0)) : QPersistentModelIndex();
    updateBtnStates();
    if (!currentIndex.isValid()) {
        unpopulate();
        return;
    }
    emit newRecRequested(recordingValue(RC::UniqueID).toString());
    setRecordingControlsEnabled(true);
}

RecordingType DialogLayout::recordingType() const {
    bool ok = false;
    const int type = recordingValue(RC::RecordingTypeCol).toInt(&ok);
    return ok ? static_cast<RecordingType>(type) : REC_TYPE_MT;
}

QVariant DialogLayout::recordingValue(int column, int role) const {
    if (!currentIndex.isValid())
        return {};
    return currentIndex.sibling(currentIndex.row(), column).data(role);
}

void DialogLayout::updateBtnStates() {
    const int row = currentIndex.isValid() ? currentIndex.row() : -1;
    const int rows = recordingModel->rowCount();
    ui->btnPrevious->setEnabled(row > 0);
    ui->btnNext->setEnabled(rows > 0 && row < rows - 1);

    const RecordingType type = recordingType();
    ui->buttonSpectra->setText(type == REC_TYPE_JEX ? QStringLiteral("Transmitted &Spectra")
                                                    : QStringLiteral("&Spectra"));
    ui->layoutGeometryLbl->setVisible(type != REC_TYPE_JEX);
    ui->comboLayoutType->setVisible(type != REC_TYPE_JEX);
    ui->stationNameLbl->setVisible(type != REC_TYPE_CSAMT);
    ui->edtSiteName->setVisible(type != REC_TYPE_CSAMT);
    ui->advancedBtn->setVisible(type == REC_TYPE_TDEM && layoutMode == LayoutProjectLibrary);

    {
        const bool blocked = ui->comboLayoutType->blockSignals(true);
        ui->comboLayoutType->clear();
        ui->comboLayoutType->addItems(VeltropUtil::getLayoutGeometries(type));
        ui->declinationLbl->setVisible(type != REC_TYPE_CSAMT);
        ui->declinationSpinBox->setVisible(type != REC_TYPE_CSAMT);
        bool ok = false;
        const int geometry = recordingValue(RC::LayoutType).toInt(&ok);
        ui->comboLayoutType->setCurrentIndex(ok && geometry >= 0 && geometry < ui->comboLayoutType->count() ? geometry
                                                                                                            : -1);
        ui->comboLayoutType->blockSignals(blocked);
    }
    const bool noMagnetic = recordingValue(RC::NeedsMagSource).toBool();
    ui->lblWarning->setVisible(noMagnetic);
    ui->lblNotProcessed->setVisible(noMagnetic);

    updateProcessType(ui->comboLayoutType->currentIndex());
    updateProcessButtonText();
    updateRecordingWarnings();
    updateAttachmentCount();
}

void DialogLayout::updateRecordingWarnings() {
    ui->recordingWarningsBtn->hide();
    ui->channelWarningsLbl->hide();
    ui->channelWarningsIcon->hide();
    if (!currentIndex.isValid())
        return;
    const WarningInfo warnings = recordingValue(RC::RecordingWarnings, Qt::UserRole).value<WarningInfo>();
    if (warnings.flags != 0) {
        ui->recordingWarningsBtn->setIcon(QIcon(warnings.flags & WarningInfo::Error
                                                    ? QStringLiteral(":/icons/fugue/exclamation-red.png")
                                                    : QStringLiteral(":/icons/fugue/exclamation.png")));
        ui->recordingWarningsBtn->setToolTip(
            tr("<html>The following warnings were detected for this recording:<br/>%1</html>")
                .arg(warnings.messages.join(QStringLiteral("<br/>"))));
        ui->recordingWarningsBtn->show();
    }
    QStringList tags;
    const QModelIndex rec = currentIndex;
    for (int r = 0; r < recordingModel->rowCount(rec); ++r) {
        const WarningInfo channel =
            recordingModel->index(r, CC::ChanWarnings, rec).data(Qt::UserRole).value<WarningInfo>();
        if (channel.flags != 0)
            tags << recordingModel->index(r, CC::ChanTag, rec).data().toString();
    }
    if (!tags.isEmpty()) {
        std::sort(tags.begin(), tags.end());
        ui->channelWarningsLbl->setText(tr("There were warnings detected in %1\nView warning icons for more details")
                                            .arg(tags.join(QStringLiteral(", "))));
        ui->channelWarningsLbl->show();
        ui->channelWarningsIcon->show();
    }
}

void DialogLayout::updateAttachmentCount() {
    ui->attachmentBtn->setText(QStringLiteral("Attachments (") + recordingValue(RC::AttachmentCount).toString() +
                               QStringLiteral(")"));
}

void DialogLayout::setRecordingControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui->statusButtonGroup, ui->grpTools, ui->grpInfo,
                                                      ui->statusIndicatorsButton, ui->attachmentBtn,
                                                      ui->buttonDeleteRec, ui->exportTSBtn})
        w->setEnabled(enabled);
}

void DialogLayout::unpopulate() {
    editState = Ignoring;
    ui->layoutMessage->hide();
    ui->elecWidget->clearData();
    ui->csamtElecWidget->clearData();
    ui->magWidget->clearData();
    ui->tdemMagWidget->clearData();
    ui->jexWidget->hide();
    ui->statusButtonGroup->uncheckAll();
    for (QLabel* label : {ui->lblInstrumentID, ui->lblStartTime, ui->lblStopTime, ui->lblDuration})
        label->clear();
    for (QLineEdit* edit : {ui->edtSurveyName, ui->edtSiteName, ui->edtOperator, ui->edtCompanyName})
        edit->clear();
    ui->comboLayoutType->setCurrentIndex(0);
    ui->declinationSpinBox->setValue(0);
    ui->edtNotes->setPlainText(QString());
    setRecordingControlsEnabled(false);
}

// ---------------------------------------------------------------------------
// Edit state

void DialogLayout::showEditMessage() {
    if (recordingValue(RC::Writable).toBool()) {
        ui->layoutMessage->setText(tr("Recording details are being edited"));
        ui->layoutMessage->setMessageType(VtMessageWidget::Editing);
        ui->layoutMessage->setTextForAcceptBtn(tr("Save"));
    } else {
        ui->layoutMessage->setText(tr("This recording is in read-only mode.\nData can still be processed, but "
                                      "changes made here will not be persistent."));
        ui->layoutMessage->setMessageType(VtMessageWidget::Notice);
        ui->layoutMessage->setTextForAcceptBtn(tr("Continue"));
    }
    ui->layoutMessage->show();
}

void DialogLayout::enterEditMode() {
    switch (editState) {
    case Tracking:
        editState = Editing;
        showEditMessage();
        break;
    case Ignoring: ui->layoutMessage->hide(); break;
    default: break;
    }
}

void DialogLayout::disableEditMode() { editState = Ignoring; }

void DialogLayout::enableEditMode() {
    if (ui->cmbList->currentIndex() >= 0)
        editState = Tracking;
}

void DialogLayout::revertChanges() {
    mapper->revert();
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget})
        panel->revertChanges();
    editState = Tracking;
    ui->layoutMessage->hide();
    ui->recordingIDLabel->setFocus();
    sensorChangedTags.clear();
    stationChangedTags.clear();
    calibrationChanged = false;
    locationChanged = false;
}

void DialogLayout::deleteRec() { emit deleteRequested(); }

// ---------------------------------------------------------------------------
// Keys and closing

void DialogLayout::keyPressEvent(QKeyEvent* event) {
    // Escape and Return never close the dialog; in a project Escape goes on to the window.
    if (layoutMode == LayoutProjectLibrary && event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

void DialogLayout::closeEvent(QCloseEvent* event) {
    if (layoutMode == LayoutFieldQC) {
        QSettings settings;
        settings.beginGroup(kSettingsGroup);
        settings.setValue(QStringLiteral("size"), size());
        settings.setValue(QStringLiteral("pos"), pos());
        settings.endGroup();
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Attachments

void DialogLayout::openAttachments() {
    if (!currentIndex.isValid())
        return;
    const QString folder =
        recordingValue(RC::FilePath).toString() + QDir::separator() + QStringLiteral("attachments");
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder); // the viewer reports a folder it cannot use
    ExternalFileViewer viewer(QFileInfo(folder).absoluteFilePath(), recordingValue(RC::UniqueID).toString(), this);
    connect(&viewer, &ExternalFileViewer::filecountChanged, this, &DialogLayout::updateAttachmentCount);
    viewer.exec();
    updateAttachmentCount();
}

// ---------------------------------------------------------------------------
// Validation and saving

bool DialogLayout::dipolesValid() const {
    switch (recordingType()) {
    case REC_TYPE_CSAMT: return ui->csamtElecWidget->validateELines();
    case REC_TYPE_MT:
        return ui->elecWidget->validateELines(static_cast<LayoutGeometries>(ui->comboLayoutType->currentIndex()));
    default: return true;
    }
}

void DialogLayout::save() {
    if (!currentIndex.isValid())
        return;
    if (ui->statusButtonGroup->getStatus() == ITEM_APPROVED && !dipolesValid())
        throw VtException("Dipole lengths must be greater than 0.", "dialogs/DialogLayout.cpp:523", VT_INVALID_INPUT);
    if (!checkSerialNumbersValid())
        throw VtException("Serial numbers between non-triaxial sensors must be unique.",
                          "dialogs/DialogLayout.cpp:530", VT_INVALID_INPUT);
    if (!dipolesValid()) {
        VtExceptionHandler::presenter()->showWarning(nullptr, tr("Invalid dipole length"),
                                                     tr("Dipole length cannot be zero."));
        return;
    }

    const QPersistentModelIndex recording = currentIndex;
    const QModelIndex keepInView = recording.sibling(recording.row(), RC::AlwaysShown);
    recordingModel->setData(keepInView, true, Qt::EditRole);
    // Cleared on every way out, a failed write included, or the recording would ignore every filter.
    ScopeExit clearKeepInView([this, recording] {
        if (recording.isValid())
            recordingModel->setData(recording.sibling(recording.row(), RC::AlwaysShown), false, Qt::EditRole);
    });

    mapper->submit();
    const QString id = recordingValue(RC::UniqueID).toString();
    switch (recordingType()) {
    case REC_TYPE_MT:
        ui->elecWidget->submitChanges();
        ui->magWidget->submitChanges();
        ui->magWidget->refreshSensorCalBtns();
        break;
    case REC_TYPE_CSAMT:
        ui->csamtElecWidget->submitChanges();
        ui->magWidget->submitChanges();
        ui->magWidget->refreshSensorCalBtns();
        if (!sensorChangedTags.isEmpty()) {
            emit csamtSensorUpdated(id, sensorChangedTags.values());
            sensorChangedTags.clear();
        }
        if (calibrationChanged) {
            emit csamtCalUpdated();
            calibrationChanged = false;
        }
        if (!stationChangedTags.isEmpty() || locationChanged) {
            emit csamtMetaDataUpdated(id, stationChangedTags.values(), locationChanged);
            stationChangedTags.clear();
            locationChanged = false;
        }
        break;
    case REC_TYPE_JEX: ui->jexWidget->submitChanges(); break;
    case REC_TYPE_TDEM:
        ui->tdemMagWidget->submitChanges();
        emit updateRequested();
        break;
    default: break;
    }
    editState = Tracking;
    ui->layoutMessage->hide();
    ui->recordingIDLabel->setFocus();

    // A failed write keeps the edits in the model and the bar up, so the user can save again.
    const bool writable = recording.sibling(recording.row(), RC::Writable).data().toBool();
    int code = SAVE_JSON_SUCCESS;
    try {
        code = recordingModel->save(recording);
    } catch (...) {
        editState = Editing;
        showEditMessage();
        throw;
    }
    if (code != SAVE_JSON_SUCCESS && !(code == SAVE_JSON_READ_ONLY && !writable)) {
        editState = Editing;
        showEditMessage();
        throw VtException(VeltropUtil::getErrMsgFromCode(static_cast<SaveJsonCode>(code)).toStdString(),
                          VT_LOCATION("fieldqc/DialogLayout.cpp"), VT_WRITING_FAILED);
    }
}

bool DialogLayout::validateSensorTypes(QStringList& missing) const {
    if (processType == 2)
        return true;
    bool valid = true;
    for (const QString& tag : channelTags(currentIndex)) {
        if (!recordingModel->chanData(currentIndex, tag, CC::ChanOn).toBool() ||
            recordingModel->chanData(currentIndex, tag, CC::ChanTypeCol).toInt() != 1)
            continue;
        const QString name = recordingModel->chanData(currentIndex, tag, CC::ChanSensorTypeName).toString();
        if (name.isEmpty() || name.toUpper() == QLatin1String("UNKNOWN")) {
            missing << tag;
            valid = false;
        }
    }
    return valid;
}

QList<DialogLayout::SensorInfo> DialogLayout::getSensorInfos() const {
    QList<SensorInfo> infos;
    const RecordingType type = recordingType();
    if (type == REC_TYPE_JEX || !currentIndex.isValid())
        return infos;
    const ChanMetaWidget* panel = type == REC_TYPE_TDEM ? static_cast<ChanMetaWidget*>(ui->tdemMagWidget)
                                                        : static_cast<ChanMetaWidget*>(ui->magWidget);
    for (const QString& tag : channelTags(currentIndex)) {
        if (recordingModel->chanData(currentIndex, tag, CC::ChanTypeCol).toInt() != 1)
            continue;
        SensorInfo info;
        info.serial = panel->getData(tag, MagMetaWidget::SerialCol).toInt();
        bool ok = false;
        info.sensorType = panel->getData(tag, MagMetaWidget::SensorCol, QVariant(Qt::UserRole)).toInt(&ok);
        if (!ok)
            info.sensorType = 0;
        infos << info;
    }
    return infos;
}

void DialogLayout::removeDuplicateSensorInfo(QList<SensorInfo>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool DialogLayout::checkSerialNumbersValid() const {
    QList<SensorInfo> triaxial;
    QList<SensorInfo> others;
    for (const SensorInfo& info : getSensorInfos()) {
        if (info.serial == 0)
            continue;
        const bool isTriaxial =
            sensorModel && sensorModel->dataAtSensorID(info.sensorType, SensorModel::SensorAxisType, Qt::DisplayRole)
                                   .value<AxisType>() == AXIS_TYPE_THREE;
        (isTriaxial ? triaxial : others) << info;
    }
    removeDuplicateSensorInfo(triaxial);
    others += triaxial;
    for (int i = 0; i < others.size(); ++i)
        for (int j = i + 1; j < others.size(); ++j)
            if (others[i].serial == others[j].serial)
                return false;
    return true;
}

void DialogLayout::editCsamtMagSourceRequested() {
    if (recordingType() != REC_TYPE_CSAMT)
        return;
    const QString projectPath =
        layoutMode == LayoutProjectLibrary && projectWindow ? projectWindow->projectPath() : QString();
    DialogCSAMTMagneticSelector selector(recordingModel, currentIndex, sensorModel, projectPath, this);
    if (selector.exec() != QDialog::Accepted)
        return;
    const QString oldRec = recordingValue(RC::MagSourceRecording).toString();
    const QString oldTag = recordingValue(RC::MagSourceChannel).toString();
    const QString newRec = selector.getRecSourceId();
    const QString newTag = selector.selectedChannel;
    if (newRec.isEmpty() || newTag.isEmpty() || (newRec == oldRec && newTag == oldTag))
        return;
    const QPersistentModelIndex recording = currentIndex;
    recordingModel->setData(recording.sibling(recording.row(), RC::MagSourceRecording), newRec, Qt::EditRole);
    recordingModel->setData(recording.sibling(recording.row(), RC::MagSourceChannel), newTag, Qt::EditRole);
    mapper->submit();
    emit updateRequested();
    save();
    emit csamtHChanChanged(recordingModel->mapToSource(recording));
}

void DialogLayout::editJexSourceRequested() {
    if (recordingType() != REC_TYPE_TDEM)
        return;
    const QString projectPath =
        layoutMode == LayoutProjectLibrary && projectWindow ? projectWindow->projectPath() : QString();
    DialogJEXSelector selector(recordingModel, currentIndex, projectPath, this);
    if (selector.exec() != QDialog::Accepted || selector.getRecSourceId().isEmpty())
        return;
    recordingModel->setData(currentIndex.sibling(currentIndex.row(), RC::TxUserAssignedId), selector.getRecSourceId(),
                            Qt::EditRole);
    ui->tdemMagWidget->refreshTxMetadata();
    mapper->submit();
    emit updateRequested();
    save();
}

void DialogLayout::editAdvTDEMProcSettingsRequested() {
    if (!currentIndex.isValid())
        return;
    DialogAdvTDEMProcSettings settings(recordingModel, currentIndex, this);
    settings.setEventFilter(eventFilter);
    if (settings.exec() == QDialog::Accepted)
        save();
}

void DialogLayout::stationDataChanged(const QSet<QString>& tags) {
    mapper->submit();
    emit updateRequested();
    stationChangedTags += tags;
    locationChanged = true;
    save();
}

// ---------------------------------------------------------------------------
// Process type and button

void DialogLayout::layoutTypeChanged(int index) {
    updateProcessType(index);
    updateProcessButtonText();
    enterEditMode();
}

void DialogLayout::updateProcessType(int geometryIndex) {
    const bool field = layoutMode == LayoutFieldQC;
    switch (recordingType()) {
    case REC_TYPE_CSAMT: processType = field && !recordingValue(RC::NeedsMagSource).toBool() ? 4 : -1; break;
    case REC_TYPE_TDEM: processType = field ? 5 : -1; break;
    case REC_TYPE_JEX: processType = -1; break;
    default: processType = geometryIndex >= 0 && geometryIndex <= 2 ? geometryIndex : -1; break;
    }
}

void DialogLayout::updateProcessButtonText() {
    ui->buttonProcess->show();
    if (processType == -1) {
        ui->buttonProcess->hide();
        return;
    }
    switch (recordingType()) {
    case REC_TYPE_CSAMT: ui->buttonProcess->setText(tr("View CSAMT &Results")); break;
    case REC_TYPE_TDEM: ui->buttonProcess->setText(tr("View TDEM &Results")); break;
    default:
        ui->buttonProcess->setText(tr("&Process") + QStringLiteral(" (") + ui->comboLayoutType->currentText() +
                                   QStringLiteral(")"));
        ui->buttonProcess->setToolTip(tr("Set up a processing job"));
        break;
    }
}

void DialogLayout::processClicked() {
    if (!currentIndex.isValid())
        return;
    // 1. Unsaved edits
    if (editState == Editing) {
        QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                        tr("There are unsaved changes made to the current layout."));
        QPushButton* saveBtn = box.addButton(QStringLiteral("&Save changes and Process"), QMessageBox::AcceptRole);
        QPushButton* discardBtn =
            box.addButton(QStringLiteral("&Discard changes and Process"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("&Continue Editing"), QMessageBox::RejectRole);
        box.setDefaultButton(saveBtn);
        VtExceptionHandler::presenter()->execBox(box);
        if (box.clickedButton() == saveBtn)
            save();
        else if (box.clickedButton() == discardBtn)
            revertChanges();
        else
            return;
    }

    // 2.-4. Checks
    QStringList missing;
    if (!validateSensorTypes(missing))
        throw VtException(tr("Sensor type for %1 %2 not detected\nAt least two sensors must have a sensor type "
                             "assigned before processing.")
                              .arg(missing.join(QLatin1Char(',')),
                                   missing.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                              .toStdString(),
                          "dialogs/DialogLayout.cpp:736", VT_UNIDENTIFIED_SENSOR_TYPE);
    const RecordingType type = recordingType();
    if ((type == REC_TYPE_MT || type == REC_TYPE_CSAMT) && !dipolesValid())
        throw VtException("Dipole lengths must be greater than 0.", "dialogs/DialogLayout.cpp:739", VT_INVALID_INPUT);
    if (!checkSerialNumbersValid())
        throw VtException("Serial numbers between non-triaxial sensors must be unique.",
                          "dialogs/DialogLayout.cpp:818", VT_INVALID_INPUT);

    if (layoutMode == LayoutProjectLibrary)
        processInProject();
    else
        processInField();
}

void DialogLayout::processInProject() {
    if (projectWindow && projectWindow->numSelectedRecordings() >= 2) {
        QMessageBox box(QMessageBox::Information, tr("Error"), tr("Cannot set up more than one process at the same time."),
                        QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
        return;
    }
    // An accepted set-up that no queue takes is said so, never dropped silently.
    const auto notStarted = [this] {
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Processing Not Started"), tr("The project has no processing queue; the processing was not started."));
    };
    switch (processType) {
    case PROCESS_ORTHOGONAL:
    case PROCESS_WHITE_NOISE: {
        DialogProcessSetupWizard wizard(recordingModel, currentIndex, calibrationModel, sensorModel,
                                        parentWindow ? parentWindow : this, static_cast<ProcessType>(processType));
        if (wizard.exec() != QDialog::Accepted)
            return;
        if (!projectWindow || !projectWindow->startProcess(wizard.m_procParams))
            notStarted();
        return;
    }
    case PROCESS_PARALLEL:
    case PROCESS_PARALLEL_WHITE_NOISE: {
        ProcParams params;
        if (recordingValue(RC::RxType).toInt() == 11) {
            ZKJ31APNTSetup setup(recordingModel, currentIndex, this);
            if (setup.exec() != QDialog::Accepted)
                return;
            params = setup.getProcParams();
        } else {
            DialogPNTSetup setup(recordingModel, currentIndex, calibrationModel, LayoutProjectLibrary, nullptr);
            if (setup.exec() != QDialog::Accepted)
                return;
            params = setup.params();
        }
        if (projectWindow && projectWindow->startProcessing(params))
            projectWindow->setCurrentTab(4);
        else
            notStarted();
        return;
    }
    default: qWarning() << "Unsupported process type in DialogLayout::processClicked()"; return;
    }
}

void DialogLayout::processInField() {
    switch (processType) {
    case PROCESS_ORTHOGONAL:
    case PROCESS_WHITE_NOISE: {
        DialogFieldResistivity view(recordingModel, currentIndex, sensorModel, calibrationModel,
                                    static_cast<ProcessType>(processType), false, this);
        view.exec();
        return;
    }
    case PROCESS_PARALLEL: {
        DialogPNTSetup setup(recordingModel, currentIndex, calibrationModel, LayoutFieldQC, nullptr);
        if (setup.exec() != QDialog::Accepted)
            return;
        auto* plot = new DialogPNTPlot(setup.params(), currentIndex, calibrationModel, sensorModel, this);
        plot->setAttribute(Qt::WA_DeleteOnClose);
        plot->show();
        return;
    }
    case PROCESS_SCALAR_CSAMT: {
        DialogFieldCSAMT view(recordingModel, currentIndex, this);
        view.exec();
        return;
    }
    case PROCESS_TDEM: {
        const int channels = recordingModel->rowCount(currentIndex);
        for (int row = 0; row < channels; ++row) {
            const QModelIndex channel = recordingModel->index(row, 0, currentIndex);
            if (!recordingModel->index(row, CC::ChanOn, currentIndex).data().toBool())
                continue;
            auto* view = new DialogFieldTDEM(currentIndex, channel, this);
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->show();
        }
        return;
    }
    default: qWarning() << "Unsupported process type in DialogLayout::processClicked()"; return;
    }
}

// ---------------------------------------------------------------------------
// Viewers, calibration and details

void DialogLayout::viewChannelData(ChannelDataViewMode mode) {
    if (!currentIndex.isValid())
        return;
    if (recordingModel->getNumChannelsEnabled(currentIndex, static_cast<ChannelType>(-1)) == 0) {
        VtExceptionHandler::presenter()->showWarning(nullptr, tr("No channels enabled"),
                                                     tr("Recording has no channels enabled."));
        return;
    }
    // A viewer that cannot load deletes itself; the reason is shown here.
    try {
        switch (recordingType()) {
        case REC_TYPE_CSAMT:
        case REC_TYPE_JEX:
        case REC_TYPE_TDEM: (new StackedTsViewer(getSignalRange(), mode, nullptr))->loadRecording(currentIndex); break;
        case REC_TYPE_MT: (new VtChannelDataViewer(getSignalRange(), mode, nullptr))->loadRecording(currentIndex); break;
        default: qWarning() << "Unknow recording type detected while opening time series viwer"; break;
        }
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
    }
}

FreqRangeStruct DialogLayout::getSignalRange() const {
    SensorRangeCalculator calculator;
    for (const QString& tag : channelTags(currentIndex)) {
        if (!recordingModel->chanData(currentIndex, tag, CC::ChanOn).toBool() ||
            recordingModel->chanData(currentIndex, tag, CC::ChanTypeCol).toInt() != 1)
            continue;
        SensorRangeCalculator::SensorRangeParams params;
        params.channelType = 1;
        params.sensorType = recordingModel->chanData(currentIndex, tag, CC::ChanSensorTypeIdx).toInt();
        params.lowPass = recordingModel->chanData(currentIndex, tag, CC::ChanLowPassFilter).toDouble();
        params.digitalRange = recordingModel->chanData(currentIndex, tag, CC::ChanDigitalRange).toDouble();
        calculator.channels << params;
    }
    return calculator.getFrequencyRangeForAllChannels();
}

QString DialogLayout::getSensorCalibrationFilePath(int serial) const {
    if (!calibrationModel)
        return {};
    bool ok = false;
    const int receiver = recordingValue(RC::RxType).toInt(&ok);
    return calibrationModel->getDefaultSensorCalPath(static_cast<ReceiverTypes>(ok ? receiver : 0), serial);
}

void DialogLayout::viewCalibrationPlot(int serial) {
    if (serial == 0 || !calibrationModel || getSensorCalibrationFilePath(serial).isEmpty())
        return;
    bool ok = false;
    const int receiver = recordingValue(RC::RxType).toInt(&ok);
    DialogCalibration dialog(calibrationModel, layoutMode, serial,
                             UniversalCalReader::getCalTypeFromRecType(static_cast<ReceiverTypes>(ok ? receiver : 0),
                                                                       true),
                             false, this);
    dialog.selectFirstCalFile();
    dialog.exec();
}

void DialogLayout::openRecordingDetails() {
    if (!currentIndex.isValid())
        return;
    DialogRecordingDetails details(recordingModel, currentIndex, layoutMode, this);
    details.exec();
}
