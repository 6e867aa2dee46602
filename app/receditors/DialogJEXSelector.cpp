/*
 * Puts the ids of all JEX recordings, plus the TDEM recording's own id, into a OneOf filter over a
 * private view of the library. From that view, TDEM-process candidates fill the combo box, the map
 * and the timeline. The earlier assignment is preselected from the user-assigned id, or else from
 * the link cell. On the first map update the candidates are narrowed to the recordings in the TDEM
 * recording's overlap cell; when there are none, the choice is locked and Save is disabled. The
 * combo box and the map selection keep chosenRecording in step, and getRecSourceId reads it.
 */
#include "receditors/DialogJEXSelector.h"

#include "ui_DialogJEXSelector.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/WheelGuard.h"
#include "filters/RecordingFilterLayer.h"
#include "receditors/SelectorViews.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "setup/ProcSetupProxyModel.h"

#include <QMessageBox>
#include <QSet>

namespace RC = RecordingDataCol;

namespace {
// Prefers the cell's UserRole value and falls back to the display value when that is invalid.
QVariant cell(const QModelIndex& rec, int column) {
    const QModelIndex c = rec.siblingAtColumn(column);
    const QVariant v = c.data(Qt::UserRole);
    return v.isValid() ? v : c.data();
}
} // namespace

DialogJEXSelector::DialogJEXSelector(RecordingProxyModel* library, QPersistentModelIndex tdemRec,
                                     const QString& projectFolder, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogJEXSelector>()), tdemRecording(tdemRec) {
    ui->setupUi(this);
    timelineView = SelectorViews::insertTimeline(ui->splitter);
    // A wheel passing over the recording box scrolls the side panel, as in every other form.
    WheelGuard::install(ui->scrollAreaWidgetContents);
    // Scans the library's rows and keeps the UniqueID of each JEX recording.
    for (int r = 0; r < library->rowCount(); ++r)
        if (library->index(r, RC::RecordingTypeCol).data().toInt() == REC_TYPE_JEX)
            identifiers << library->index(r, RC::UniqueID).data().toString();
    // The TDEM recording's own id is added, so the filtered view shows it beside the JEX
    // recordings.
    identifiers << tdemRecording.sibling(tdemRecording.row(), RC::UniqueID).data().toString();
    filterLayer = std::make_unique<RecordingFilterLayer>(QStringLiteral("JEX and TDEM recordings"));
    filterLayer->useType = NoUseType;
    filterLayer->criteria << FilterCriterion(1, RecordingData, RC::UniqueID, OneOf, identifiers);
    recordings = SelectorViews::privateView(library, filterLayer.get());

    // The dialog still opens after the warning, but with no controller, no candidates and no
    // mapUpdated connection, so no later slot runs against them.
    if (!tdemRecording.isValid()) {
        QMessageBox::warning(this, tr("Recording not found"),
                             tr("Unable to find the requested recording for selecting JEX"));
        return;
    }

    ui->map->setProjectFolder(projectFolder);
    ui->map->setAcceptDrops(false);
    controller = new MapTimelineController(ui->map, timelineView, recordings.get(),
                                           MapTimelineController::Selector, this);
    candidates = new ProcSetupProxyModel(PROCESS_TDEM, this);
    candidates->setSourceModel(recordings.get());
    ui->recsComboBox->setModel(candidates);
    // The combo box lists the candidates by UniqueID.
    ui->recsComboBox->setModelColumn(RC::UniqueID);

    const QString assignedId = cell(tdemRecording, RC::TxUserAssignedId).toString();
    const QVariant linkedCell = cell(tdemRecording, RC::TxLink);
    // The link cell may hold either a persistent or a plain index, and both are read as a
    // QModelIndex.
    const QModelIndex linked = linkedCell.canConvert<QPersistentModelIndex>()
                                   ? QModelIndex(linkedCell.value<QPersistentModelIndex>())
                                   : linkedCell.value<QModelIndex>();
    // The user-assigned id takes precedence over the link. chosenRecording may then be a library
    // index or a candidate index; getRecSourceId reads only its UniqueID sibling, so either works.
    // An id that is not among the candidates gives row -1 and an empty combo box.
    if (!assignedId.isEmpty()) {
        ui->recsComboBox->setCurrentIndex(candidateRow(assignedId));
        const QModelIndex known = library->recIndex(assignedId, RC::UniqueID);
        controller->clearAndSelect(known.isValid() ? known.data().toString() : QString());
        chosenRecording = known;
    } else if (linked.isValid()) {
        const QString linkedId = linked.siblingAtColumn(RC::UniqueID).data().toString();
        ui->recsComboBox->setCurrentIndex(candidateRow(linkedId));
        controller->clearAndSelect(linkedId);
        chosenRecording = linked;
    }

    // The signal is connected after the preselection, so the setCurrentIndex calls above do not
    // fire assignedTxChanged.
    connect(ui->recsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogJEXSelector::assignedTxChanged);
    connect(controller, &MapTimelineController::itemSelected, this, &DialogJEXSelector::mapSelectionChanged);
    connect(ui->map, &Map::mapUpdated, this, &DialogJEXSelector::firstMapUpdate);
}

DialogJEXSelector::~DialogJEXSelector() {
    // The views go before the private proxy they show.
    delete controller;
    controller = nullptr;
    delete candidates;
    candidates = nullptr;
    recordings.reset();
}

int DialogJEXSelector::candidateRow(const QString& id) const {
    // A linear search over the candidates that returns -1 when the id is absent, which clears the
    // combo box.
    for (int r = 0; r < candidates->rowCount(); ++r)
        if (candidates->index(r, RC::UniqueID).data().toString() == id)
            return r;
    return -1;
}

QString DialogJEXSelector::getRecSourceId() const {
    return chosenRecording.isValid()
               ? chosenRecording.sibling(chosenRecording.row(), RC::UniqueID).data().toString()
               : QString();
}

void DialogJEXSelector::firstMapUpdate() {
    if (mapInitialised)
        return;
    // The combo box's row is applied before narrowing. With no overlapping recording, setting the
    // combo box to -1 calls assignedTxChanged(-1), which leaves chosenRecording invalid, so
    // getRecSourceId returns an empty string.
    assignedTxChanged(ui->recsComboBox->currentIndex());
    if (linkJEXRec()) {
        ui->warningLbl->hide();
    } else {
        ui->recsComboBox->setEnabled(false);
        ui->recsComboBox->setCurrentIndex(-1);
        ui->saveBtn->setEnabled(false);
        ui->warningLbl->show();
    }
    mapInitialised = true;
}

bool DialogJEXSelector::linkJEXRec() {
    if (!candidates)
        return false;
    // The ids come from the TDEM recording's overlap cell, and the filter also uses its start and
    // stop times and the JEX1 receiver type. Exactly these ids are enabled on the timeline and the
    // map, and an empty list returns false.
    const QStringList overlapping = cell(tdemRecording, RC::TxOverlaps).toStringList();
    ProcSetupFilter frame;
    frame.start =
        tdemRecording.sibling(tdemRecording.row(), RC::StartDateTime).data(Qt::UserRole).toDateTime();
    frame.stop = tdemRecording.sibling(tdemRecording.row(), RC::StopDateTime).data(Qt::UserRole).toDateTime();
    frame.receiverType = RECEIVER_JEX1;
    frame.scheduleCount = 0;
    frame.recordingIds = overlapping;
    candidates->setFilter(frame);
    const QSet<QString> enabled(overlapping.cbegin(), overlapping.cend());
    timelineView->enableItems(enabled);
    ui->map->enableItems(enabled);
    return !overlapping.isEmpty();
}

void DialogJEXSelector::assignedTxChanged(int row) {
    // Row -1 gives an invalid index, so the controller is asked to select an empty id.
    const QModelIndex candidate = candidates->index(row, 0);
    const QString id = candidates->mapToSource(candidate).siblingAtColumn(RC::UniqueID).data().toString();
    controller->clearAndSelect(id);
    chosenRecording = candidate;
}

void DialogJEXSelector::mapSelectionChanged(QPersistentModelIndex source_idx) {
    const QModelIndex row = candidates->mapFromSource(recordings->mapFromSource(source_idx));
    const int r = row.isValid() ? row.row() : -1;
    {
        // Blocking signals keeps currentIndexChanged from reaching assignedTxChanged, which would
        // call clearAndSelect back on the controller that just reported this selection.
        // chosenRecording is set directly instead.
        const QSignalBlocker block(ui->recsComboBox);
        ui->recsComboBox->setCurrentIndex(r);
    }
    chosenRecording = candidates->index(r, 0);
}
