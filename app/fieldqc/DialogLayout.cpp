/*
 * Shows one recording row of a RecordingProxyModel in a form and in five channel panels, all
 * driven by one RecordingDataWidgetMapper set to manual submit. While editState is Tracking, any
 * user edit switches it to Editing and shows a message bar whose Save and Cancel actions call save
 * and revertChanges. Every move to another row goes through moveTo, which first asks about unsaved
 * edits; a close can call resolveUnsavedEditsBeforeClose for the same question. The constructor's
 * order matters: setupForm creates the shared event filter, setupBindings creates the mapper the
 * panels bind to, and indexSelectionChanged(-1) finally empties the form. In LayoutFieldQC mode
 * the window's size and position persist through QSettings.
 */
#include "fieldqc/DialogLayout.h"

#include "ui_DialogLayout.h"

#include "calibration/CalibrationModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "fieldqc/TdemEditStationWidget.h"
#include "receditors/RecordingDataWidgetMapper.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecItemDelegate.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/WarningInfo.h"
#include "viewers/ExternalFileViewer.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/ChannelMap.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// The QSettings group that holds "size" and "pos". restoreGeometrySettings reads it and closeEvent
// writes it, both only in LayoutFieldQC mode.
const char* const kSettingsGroup = "DialogLayoutEval";

// The text editors claim Escape for themselves; while editing it belongs to the bar's Cancel.
class EscapeToBar : public QObject {
public:
    EscapeToBar(QWidget* bar, QObject* parent) : QObject(parent), m_bar(bar) {}

protected:
    // Filtering out ShortcutOverride for Escape (ignore, then return true) keeps the editor from
    // claiming the key, so Qt treats it as a shortcut and the bar's Cancel action fires. While the
    // bar is hidden, the editor keeps its usual Escape handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_bar->isVisible()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_bar;
};

} // namespace

// Reads the ChannelMap stored in the row's ChannelMapCol, so the given index may point at any
// column of that row. The tags come back in the map's own order.
QStringList DialogLayout::channelTags(const QModelIndex& recording) {
    QStringList tags;
    const ChannelMap map =
        recording.sibling(recording.row(), RC::ChannelMapCol).data(Qt::DisplayRole).value<ChannelMap>();
    for (const std::string& tag : map.getChannelTagList())
        tags << QString::fromStdString(tag);
    return tags;
}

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
    // The order matters: setupForm creates eventFilter, which setupBindings and the panels rely
    // on, and setupBindings creates the mapper that the panels and connectEditSignals use.
    setupForm();
    setupBindings();
    setupPanels();
    if (layoutMode == LayoutProjectLibrary) {
        // In the library the pane's letters are the main window's keys too: they give way to the
        // menu bar's Tools and View (Spectra's in updateBtnStates).
        ui->buttonTs->setText(tr("T&ime Series"));
        ui->statusIndicatorsButton->setText(tr("View Recording Detai&ls"));
    }
    // Only this mode restores the saved geometry; when a valid size is found, sizeRestored stops
    // showEvent from widening the window.
    if (layoutMode == LayoutFieldQC)
        restoreGeometrySettings();
    connectEditSignals();
    // Starting with row -1 clears the form, disables the recording controls and sets the Prev/Next
    // buttons for an empty selection.
    indexSelectionChanged(-1);
}

// Removes the shared filter from four of the panels before Qt's child teardown. The mapper was
// created without a parent, so it has to be deleted here by hand.
DialogLayout::~DialogLayout() {
    for (QWidget* panel : std::initializer_list<QWidget*>{ui->elecWidget, ui->csamtElecWidget, ui->magWidget,
                                                          ui->tdemMagWidget})
        panel->removeEventFilter(eventFilter);
    delete mapper;
}

void DialogLayout::setupForm() {
    // A single VtEventFilter, owned by the dialog, serves the layout combo, the declination spin
    // box and all five channel panels.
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
    auto* cancelAction =
        new QAction(QIcon(QStringLiteral(":/icons/fugue/cross-circle.png")), tr("Cancel"), this);
    // Escape reaches this action from inside the text editors only because EscapeToBar, installed
    // in connectEditSignals, passes the key on to it.
    cancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    ui->layoutMessage->addAction(saveAction, VtMessageWidget::AcceptRole);
    ui->layoutMessage->addAction(cancelAction, VtMessageWidget::RejectRole);
    ui->layoutMessage->hide();
    connect(saveAction, &QAction::triggered, this, &DialogLayout::save);
    connect(cancelAction, &QAction::triggered, this, &DialogLayout::revertChanges);

    connect(ui->magWidget, &MagMetaWidget::calButtonPressed, this, &DialogLayout::viewCalibrationPlot);
    connect(ui->jexWidget, &JexMetaWidget::calButtonPressed, this, &DialogLayout::viewCalibrationPlot);
    connect(ui->magWidget, &MagMetaWidget::magSourceChanged, this,
            &DialogLayout::editCsamtMagSourceRequested);
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::jexSourceChanged, this,
            &DialogLayout::editJexSourceRequested);
    connect(ui->exportTSBtn, &QPushButton::clicked, this, &DialogLayout::exportTimeSeries);
    connect(ui->attachmentBtn, &QPushButton::clicked, this, &DialogLayout::openAttachments);
    connect(ui->statusIndicatorsButton, &QPushButton::clicked, this, &DialogLayout::openRecordingDetails);
    connect(this, &DialogLayout::hideEditStationsRequested, ui->csamtElecWidget,
            &CsamtElecMetaWidget::hideEditStations);
    connect(ui->advancedBtn, &QPushButton::clicked, this, &DialogLayout::editAdvTDEMProcSettingsRequested);

    // Outside the project library, deleting, attachments and export are hidden rather than just
    // disabled.
    if (layoutMode != LayoutProjectLibrary) {
        ui->buttonDeleteRec->hide();
        ui->attachmentBtn->hide();
        ui->exportTSBtn->hide();
    }
    // The form starts in Ignoring, so filling it does not count as an edit until enableEditMode
    // sets Tracking.
    editState = Ignoring;
}

void DialogLayout::setupBindings() {
    // The mapper has no parent and is deleted in the destructor. With ManualSubmit, typed values
    // stay in the widgets, and mapper->revert() in revertChanges refills them from the model.
    mapper = new RecordingDataWidgetMapper();
    mapper->setModel(recordingModel);
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper->setItemDelegate(new RecItemDelegate(mapper));
    ui->cmbList->setModel(recordingModel);
    // The combo lists the same column that the mapper maps onto it, so the row picked in the list
    // and the row shown always name the same station.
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
    // The layout type is stored as the combo's index, not its text, so the item order that
    // updateBtnStates loads for each recording type must match the stored integers.
    mapper->addMapping(ui->comboLayoutType, RC::LayoutType, "currentIndex");
    mapper->addMapping(ui->declinationSpinBox, RC::Declination);
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget}) {
        mapper->panels.append(panel);
        panel->setDataWidgetMapper(recordingModel, mapper);
    }
    ui->jexWidget->setDataWidgetMapper(mapper);

    // Qt calls slots in the order they were connected. indexSelectionChanged therefore sets
    // currentIndex before nameStation reads it and before enableEditMode re-arms tracking.
    connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, &DialogLayout::indexSelectionChanged);
    // The title names the station shown, as the viewers opened from here do, and follows a rename.
    const auto nameStation = [this] {
        const QString station = recordingValue(RC::StationName).toString();
        setWindowTitle(station.isEmpty() ? tr("Field QC") : tr("Field QC - %1").arg(station));
    };
    connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, nameStation);
    // A dataChanged on any row retitles the dialog, but the name is always read from the current
    // row.
    connect(recordingModel, &QAbstractItemModel::dataChanged, this, nameStation);
    // The mapper fills the widgets between beginIndexChange and currentIndexChanged. Ignoring
    // during that span keeps the fill from looking like user edits.
    connect(mapper, &RecordingDataWidgetMapper::beginIndexChange, this, &DialogLayout::disableEditMode);
    connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, &DialogLayout::enableEditMode);
    connect(this, &DialogLayout::updateRequested, mapper, &RecordingDataWidgetMapper::refreshChanWidgets);
    // setRecording(int) returns early when the row is already shown, which breaks the loop formed
    // when the mapper itself changes the combo.
    connect(ui->cmbList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&DialogLayout::setRecording));
    // Both buttons go through moveTo, so unsaved edits are asked about before the row changes.
    connect(ui->btnPrevious, &QPushButton::clicked, this, [this] {
        if (mapper->row() > 0)
            moveTo(recordingModel->index(mapper->row() - 1, 0));
    });
    // With no selection, mapper->row() is -1, so Next moves to row 0 whenever the model has rows;
    // updateBtnStates leaves Next enabled for that case.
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
    // calibrationModel may be null; then magWidget gets no calibration model, while jexWidget's
    // setup still receives the null value.
    if (calibrationModel)
        ui->magWidget->setCalibrationModel(calibrationModel);
    ui->tdemMagWidget->setSensorModel(sensorModel);
    for (ChanMetaWidget* panel : std::initializer_list<ChanMetaWidget*>{
             ui->jexWidget, ui->elecWidget, ui->tdemMagWidget, ui->csamtElecWidget, ui->magWidget})
        panel->setLayoutMode(layoutMode);
}

// A missing or invalid size leaves sizeRestored false so showEvent can widen the window. A saved
// position is applied only when pointExistsInScreenGeometry accepts it.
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
    // Set before measuring so that the widening happens on the first show only.
    sizeRestored = true;
    ui->scrollAreaWidgetContents->adjustSize();
    const int content = std::max(ui->scrollAreaWidgetContents->minimumSizeHint().width(),
                                 ui->scrollAreaWidgetContents->sizeHint().width());
    // Adds the content width, both frame borders, the vertical scroll bar and the dialog's width
    // outside the scroll area. Example: content 900, frame 1, scroll bar 15 and 20 outside gives
    // 900+2+15+20 = 937.
    const int needed = content + 2 * ui->scrollArea->frameWidth() +
                       ui->scrollArea->verticalScrollBar()->sizeHint().width() +
                       (width() - ui->scrollArea->width());
    // Without a screen the cap is the needed width itself; with one, it is the screen's available
    // width.
    int limit = needed;
    if (const QScreen* s = screen())
        limit = s->availableGeometry().width();
    // The window only ever grows here, never shrinks, and it is capped at the limit.
    if (needed > width())
        resize(std::min(needed, limit), height());
}

// Gives how much taller the contents want to be than the viewport, clamped at zero; for example, a
// hint of 800 with a viewport of 650 gives 150.
int DialogLayout::missingHeight() const {
    return std::max(0,
                    ui->scrollAreaWidgetContents->sizeHint().height() - ui->scrollArea->viewport()->height());
}

void DialogLayout::connectEditSignals() {
    // One filter, tied to the message bar, serves all the text editors and is owned by the dialog.
    auto* escape = new EscapeToBar(ui->layoutMessage, this);
    for (QLineEdit* edit : {ui->edtSiteName, ui->edtSurveyName, ui->edtCompanyName, ui->edtOperator}) {
        // textEdited fires only when the user types, not when the mapper sets the text, so filling
        // the form never counts as an edit here.
        connect(edit, &QLineEdit::textEdited, this, &DialogLayout::enterEditMode);
        edit->installEventFilter(escape);
    }
    ui->edtNotes->installEventFilter(escape);
    // The notes also change when the model fills the form (a reload of the recording, a revert):
    // only notes that differ from the stored ones are an edit.
    connect(ui->edtNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (ui->edtNotes->toPlainText() != recordingValue(RC::Notes, Qt::EditRole).toString())
            enterEditMode();
    });
    // valueChanged also fires when the mapper fills the spin box, but that happens while editState
    // is Ignoring, where enterEditMode only hides the bar.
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
    // The warnings button simply clicks the details button, so both open openRecordingDetails.
    connect(ui->recordingWarningsBtn, &QToolButton::clicked, ui->statusIndicatorsButton, &QPushButton::click);

    // These sets and flags record what changed since the last revert; revertChanges clears all of
    // them.
    connect(ui->magWidget, &MagMetaWidget::sensorTypeChanged, this,
            [this](const QString& tag) { sensorChangedTags.insert(tag); });
    connect(ui->magWidget, &MagMetaWidget::sensorSerialChanged, this, [this] { calibrationChanged = true; });
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::sensorSerialChanged, this,
            [this] { calibrationChanged = true; });
    connect(ui->csamtElecWidget, &CsamtElecMetaWidget::stationPolarityChanged, this,
            [this](const QString& tag) { stationChangedTags.insert(tag); });
    connect(ui->csamtElecWidget, &CsamtElecMetaWidget::stationDataChanged, this,
            &DialogLayout::stationDataChanged);
    // A moved station location is saved at once, together with any other pending edits, before the
    // signal goes on.
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::stationLocationUpdated, this, [this] {
        save();
        emit stationLocationUpdated();
    });
    connect(ui->tdemMagWidget, &TdemMagMetaWidget::refreshSelectedSite, this,
            &DialogLayout::TDEMMetaDataChanged);
    connect(ui->jexWidget, &JexMetaWidget::refreshTDEMProcessSite, this, &DialogLayout::JEXMetaDataChanged);
    connect(ui->csamtElecWidget, &CsamtElecMetaWidget::openProjectSettingsRequested, this,
            &DialogLayout::openProjectSettings);
    // The loop walks two signal pointers, so both panels refresh their calibration buttons when
    // calibrations are added and when they are removed.
    if (calibrationModel) {
        for (auto signal : {&CalibrationModel::calibrationsAdded, &CalibrationModel::calibrationsRemoved}) {
            connect(calibrationModel, signal, ui->magWidget, &MagMetaWidget::refreshSensorCalBtns);
            connect(calibrationModel, signal, ui->jexWidget, &JexMetaWidget::refreshSensorCalBtns);
        }
    }
    // Passing false sets Tracking from any state, including Editing, and that leaves the message
    // bar as it was.
    connect(this, &DialogLayout::ignoreChanges, this,
            [this](bool ignore) { editState = ignore ? Ignoring : Tracking; });

    // Hovering a list entry reports that row's UniqueID before it is picked.
    connect(ui->cmbList, QOverload<int>::of(&QComboBox::highlighted), this, [this](int row) {
        emit itemHovered(recordingModel->index(row, RC::UniqueID).data().toString());
    });
    // Clearing the combo after a filter goes through setRecording(-1) and so through moveTo, which
    // asks about unsaved edits before the form empties.
    connect(recordingModel, &RecordingProxyModel::filterEnd, this, [this] {
        ui->cmbList->setCurrentIndex(-1);
        updateBtnStates();
    });
    // The list is sorted by the same name-with-duration column it displays.
    recordingModel->sort(RC::StationNameWithDuration, Qt::AscendingOrder);
    // Removed rows can change the first and last positions, so Prev/Next are recomputed.
    connect(recordingModel, &QAbstractItemModel::rowsRemoved, this, &DialogLayout::updateBtnStates);
}

// ---------------------------------------------------------------------------
// Showing a recording

void DialogLayout::setRecording(QPersistentModelIndex sourceIndex) {
    // The source index is mapped to the proxy; a row that the filter hides maps to an invalid
    // index, and the form then empties.
    moveTo(recordingModel->mapFromSource(sourceIndex).siblingAtColumn(0));
}

void DialogLayout::setRecording(int modelRow) {
    if (modelRow == mapper->row())
        return;
    moveTo(modelRow >= 0 ? recordingModel->index(modelRow, 0) : QModelIndex());
}

void DialogLayout::setNoSelection() {
    moveTo(QPersistentModelIndex());
}

// Example: while the question for row A is open, an import calls setRecording(B). That nested
// moveTo only stores B and returns, and once the box closes the outer call moves to B rather than
// to its own target.
void DialogLayout::moveTo(const QPersistentModelIndex& target) {
    // While the question about unsaved edits is open (an import's handlers run inside it) the form
    // keeps its recording, so that "Save changes" still has the edits to save; the move that
    // asked goes to where the pane was last sent.
    pendingTarget = target;
    if (resolving)
        return;
    resolveUnsavedEdits();
    const QPersistentModelIndex to = pendingTarget;
    pendingTarget = QPersistentModelIndex();
    // For an empty target the combo is cleared first, so the list shows no station when the mapper
    // drops to -1.
    if (!to.isValid())
        ui->cmbList->setCurrentIndex(-1);
    mapper->setCurrentIndex(to.isValid() ? to.row() : -1);
}

// This asks only when edits are pending, a recording is shown and no question is open yet. Edits
// left in Editing, after a discard or a failed save, are reverted so the next row starts clean.
void DialogLayout::resolveUnsavedEdits() {
    if (editState != Editing || resolving || !currentIndex.isValid())
        return;
    askAboutUnsavedEdits(false);
    if (editState == Editing)
        revertChanges();
}

// Returns whether the close may go on: true when nothing needs saving, or after Save or Discard;
// false while another question is open or after Continue Editing.
bool DialogLayout::resolveUnsavedEditsBeforeClose() {
    if (editState != Editing || !currentIndex.isValid())
        return true;
    // The selection's question is open already: the close waits for its answer.
    if (resolving)
        return false;
    if (!askAboutUnsavedEdits(true))
        return false;
    if (editState == Editing)
        revertChanges();
    return true;
}

// Returns whether the caller may go on. The scope guard resets resolving even when save throws.
bool DialogLayout::askAboutUnsavedEdits(bool mayKeep) {
    resolving = true;
    const auto done = qScopeGuard([this] { resolving = false; });
    const QPersistentModelIndex asked = currentIndex;
    const QString id = recordingValue(RC::UniqueID).toString();
    // The recording read again meanwhile (an import) fills the form and its channel panels from the
    // model, over the typed values.
    bool refilled = false;
    // The lambda holds refilled by reference, and it is disconnected right after the box closes,
    // before that variable goes out of scope.
    const QMetaObject::Connection watch =
        connect(recordingModel, &QAbstractItemModel::dataChanged, this,
                [this, &refilled, asked](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    if (!asked.isValid())
                        return;
                    const QModelIndex parent = topLeft.parent();
                    if (parent.isValid()) {
                        // A change under a child index counts as a refill when the child's parent
                        // is the asked top-level row, for example a change to one of its channels.
                        refilled = refilled || (parent.row() == asked.row() && !parent.parent().isValid());
                        return;
                    }
                    // Example: a change over rows 3–5 and columns 0–2 with asked row 4 counts as a
                    // refill if any of those columns has a mapped widget.
                    if (topLeft.row() > asked.row() || asked.row() > bottomRight.row())
                        return;
                    for (int column = topLeft.column(); column <= bottomRight.column() && !refilled; ++column)
                        refilled = mapper->mappedWidgetAt(column) != nullptr;
                });
    QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                    tr("There are unsaved changes made to the current layout."));
    QPushButton* saveBtn = box.addButton(QStringLiteral("&Save changes"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("&Discard changes"), QMessageBox::RejectRole);
    QPushButton* keepBtn =
        mayKeep ? box.addButton(QStringLiteral("&Continue Editing"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(saveBtn);
    if (keepBtn)
        box.setEscapeButton(keepBtn);
    // Model signals still arrive while the box is open, which is what lets the watch see an
    // import.
    VtExceptionHandler::presenter()->execBox(box);
    disconnect(watch);
    // Closed without an answer, the close is off as after "Continue Editing".
    if (keepBtn && (box.clickedButton() == keepBtn || !box.clickedButton()))
        return false;
    if (box.clickedButton() != saveBtn)
        return true;
    // Saving now would write the typed values over a reload, or into another row, so nothing is
    // saved and the user is told instead.
    if (refilled || currentIndex != asked || !asked.isValid()) {
        VtExceptionHandler::presenter()->showWarning(
            nullptr, tr("Changes Not Saved"),
            tr("The changes to the recording %1 were not saved: the recording was read again or left the "
               "list while the question was open. Enter them again if they are still needed.")
                .arg(id));
        if (mayKeep && editState == Editing)
            revertChanges();
        // A move goes on and resolveUnsavedEdits reverts the edits. A close has reverted them
        // already but is still called off.
        return !mayKeep;
    }
    try {
        save();
    } catch (const VtException& e) {
        // Moving on, the selection drops the edits after the refusal; a close keeps them and the page.
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
        return !mayKeep;
    }
    // A save that refused with a warning of its own keeps the edits too.
    return !mayKeep || editState != Editing;
}

void DialogLayout::indexSelectionChanged(int row) {
    // currentIndex is set first because updateBtnStates and recordingValue both read it.
    currentIndex = row >= 0 ? QPersistentModelIndex(recordingModel->index(row, 0)) : QPersistentModelIndex();
    updateBtnStates();
    if (!currentIndex.isValid()) {
        unpopulate();
        return;
    }
    emit newRecRequested(recordingValue(RC::UniqueID).toString());
    setRecordingControlsEnabled(true);
}

// With no recording, or a value that is not an integer, the type falls back to MT.
RecordingType DialogLayout::recordingType() const {
    bool ok = false;
    const int type = recordingValue(RC::RecordingTypeCol).toInt(&ok);
    return ok ? static_cast<RecordingType>(type) : REC_TYPE_MT;
}

// Reads the given column on the current row; with no recording it returns an invalid QVariant.
QVariant DialogLayout::recordingValue(int column, int role) const {
    if (!currentIndex.isValid())
        return {};
    return currentIndex.sibling(currentIndex.row(), column).data(role);
}

void DialogLayout::updateBtnStates() {
    // Example: with 5 rows and row 4, Next is disabled; with row -1, Previous is disabled while
    // Next stays enabled.
    const int row = currentIndex.isValid() ? currentIndex.row() : -1;
    const int rows = recordingModel->rowCount();
    ui->btnPrevious->setEnabled(row > 0);
    ui->btnNext->setEnabled(rows > 0 && row < rows - 1);

    // The Spectra mnemonic differs by mode, so that in the library it does not take Alt+S.
    const RecordingType type = recordingType();
    // In the library Alt+S opens the menu bar's Settings.
    if (layoutMode == LayoutProjectLibrary)
        ui->buttonSpectra->setText(type == REC_TYPE_JEX ? QStringLiteral("Transmitted Spe&ctra")
                                                        : QStringLiteral("Spe&ctra"));
    else
        ui->buttonSpectra->setText(type == REC_TYPE_JEX ? QStringLiteral("Transmitted &Spectra")
                                                        : QStringLiteral("&Spectra"));
    ui->layoutGeometryLbl->setVisible(type != REC_TYPE_JEX);
    ui->comboLayoutType->setVisible(type != REC_TYPE_JEX);
    ui->stationNameLbl->setVisible(type != REC_TYPE_CSAMT);
    ui->edtSiteName->setVisible(type != REC_TYPE_CSAMT);
    ui->advancedBtn->setVisible(type == REC_TYPE_TDEM && layoutMode == LayoutProjectLibrary);

    {
        // With signals blocked, clear, addItems and setCurrentIndex neither call layoutTypeChanged
        // nor count as an edit; the earlier blocked state is restored afterwards rather than
        // forced off.
        const bool blocked = ui->comboLayoutType->blockSignals(true);
        ui->comboLayoutType->clear();
        ui->comboLayoutType->addItems(VeltropUtil::getLayoutGeometries(type));
        ui->declinationLbl->setVisible(type != REC_TYPE_CSAMT);
        ui->declinationSpinBox->setVisible(type != REC_TYPE_CSAMT);
        bool ok = false;
        // A stored geometry outside the current type's list shows no selection; for example, with
        // 3 geometries and a stored 4, the combo index is -1.
        const int geometry = recordingValue(RC::LayoutType).toInt(&ok);
        ui->comboLayoutType->setCurrentIndex(
            ok && geometry >= 0 && geometry < ui->comboLayoutType->count() ? geometry : -1);
        ui->comboLayoutType->blockSignals(blocked);
    }
    const bool noMagnetic = recordingValue(RC::NeedsMagSource).toBool();
    ui->lblWarning->setVisible(noMagnetic);
    ui->lblNotProcessed->setVisible(noMagnetic);

    // updateProcessType can receive -1 when the stored geometry did not fit the list.
    updateProcessType(ui->comboLayoutType->currentIndex());
    updateProcessButtonText();
    updateRecordingWarnings();
    updateAttachmentCount();
}

void DialogLayout::updateRecordingWarnings() {
    // Everything is hidden first so that warnings from the previous recording do not linger.
    ui->recordingWarningsBtn->hide();
    ui->channelWarningsLbl->hide();
    ui->channelWarningsIcon->hide();
    if (!currentIndex.isValid())
        return;
    const WarningInfo warnings = recordingValue(RC::RecordingWarnings, Qt::UserRole).value<WarningInfo>();
    if (warnings.flags != 0) {
        // The error flag picks the red icon; any other nonzero flags get the plain exclamation
        // icon.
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
    // The channels are the current recording's child rows; the tags of those with nonzero flags
    // are sorted, so warnings on Hy and Ex read "Ex, Hy".
    for (int r = 0; r < recordingModel->rowCount(rec); ++r) {
        const WarningInfo channel =
            recordingModel->index(r, CC::ChanWarnings, rec).data(Qt::UserRole).value<WarningInfo>();
        if (channel.flags != 0)
            tags << recordingModel->index(r, CC::ChanTag, rec).data().toString();
    }
    if (!tags.isEmpty()) {
        std::sort(tags.begin(), tags.end());
        ui->channelWarningsLbl->setText(
            tr("There were warnings detected in %1\nView warning icons for more details")
                .arg(tags.join(QStringLiteral(", "))));
        ui->channelWarningsLbl->show();
        ui->channelWarningsIcon->show();
    }
}

void DialogLayout::updateAttachmentCount() {
    // With no recording the value is empty, and the button reads "Attachments ()".
    ui->attachmentBtn->setText(QStringLiteral("Attachments (") +
                               recordingValue(RC::AttachmentCount).toString() + QStringLiteral(")"));
}

void DialogLayout::setRecordingControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui->statusButtonGroup, ui->grpTools, ui->grpInfo,
                                                      ui->statusIndicatorsButton, ui->attachmentBtn,
                                                      ui->buttonDeleteRec, ui->exportTSBtn})
        w->setEnabled(enabled);
}

void DialogLayout::unpopulate() {
    // Ignoring is set first so that clearing the widgets below does not count as an edit.
    editState = Ignoring;
    ui->layoutMessage->hide();
    ui->elecWidget->clearData();
    ui->csamtElecWidget->clearData();
    ui->magWidget->clearData();
    ui->tdemMagWidget->clearData();
    // The JEX panel is hidden rather than cleared, unlike the four other panels.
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
    // The accept button calls save in both cases; only the text and message type tell the writable
    // and read-only recordings apart.
    if (recordingValue(RC::Writable).toBool()) {
        ui->layoutMessage->setText(tr("Recording details are being edited"));
        ui->layoutMessage->setMessageType(VtMessageWidget::Editing);
        ui->layoutMessage->setTextForAcceptBtn(tr("Save"));
    } else {
        ui->layoutMessage->setText(
            tr("This recording is in read-only mode.\nData can still be processed, but "
               "changes made here will not be persistent."));
        ui->layoutMessage->setMessageType(VtMessageWidget::Notice);
        ui->layoutMessage->setTextForAcceptBtn(tr("Continue"));
    }
    ui->layoutMessage->show();
}

void DialogLayout::enterEditMode() {
    // Only Tracking turns into Editing and shows the bar; in Ignoring the bar is hidden, and in
    // Editing nothing changes.
    switch (editState) {
    case Tracking:
        editState = Editing;
        showEditMessage();
        break;
    case Ignoring:
        ui->layoutMessage->hide();
        break;
    default:
        break;
    }
}

void DialogLayout::disableEditMode() {
    editState = Ignoring;
}

void DialogLayout::enableEditMode() {
    // With no row in the combo, the state stays Ignoring as disableEditMode left it.
    if (ui->cmbList->currentIndex() >= 0)
        editState = Tracking;
}

// The mapper is reverted first, then each panel. The state is set to Tracking so the next edit
// shows the bar again, and focus moves to a label away from the editors.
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

void DialogLayout::deleteRec() {
    // The dialog only emits the signal; removing the row is left to the receiver.
    emit deleteRequested();
}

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
    // Only this mode saves the geometry. QDialog::closeEvent still runs in both modes, after the
    // settings are written.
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
    // Does nothing when no recording is shown.
    if (!currentIndex.isValid())
        return;
    // Attachments live in an "attachments" folder under the recording's FilePath, which is created
    // when missing.
    const QString folder =
        recordingValue(RC::FilePath).toString() + QDir::separator() + QStringLiteral("attachments");
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder); // the viewer reports a folder it cannot use
    ExternalFileViewer viewer(QFileInfo(folder).absoluteFilePath(), recordingValue(RC::UniqueID).toString(),
                              this);
    // The count updates live while the viewer is open, and once more after exec returns.
    connect(&viewer, &ExternalFileViewer::filecountChanged, this, &DialogLayout::updateAttachmentCount);
    viewer.exec();
    updateAttachmentCount();
}
