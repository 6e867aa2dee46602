/*
 * Builds a private view of the library holding only CSAMT recordings and, on top of it, a
 * ProcSetupProxyModel of candidate source recordings shown in the combo box, on the map and on the
 * timeline. The combo box, the map selection and the channel widget stay in step through signals:
 * choosing a recording loads its magnetic channels, and a chosen channel enables Save. The
 * candidates are narrowed by time frame and schedule only on the map's first update. After accept,
 * the caller reads getRecSourceId and getSelectedChanTag.
 */
#include "receditors/DialogCSAMTMagneticSelector.h"

#include "ui_DialogCSAMTMagneticSelector.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/WheelGuard.h"
#include "filters/RecordingFilterLayer.h"
#include "receditors/ScheduleValues.h"
#include "receditors/SelectorViews.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace RC = RecordingDataCol;

DialogCSAMTMagneticSelector::DialogCSAMTMagneticSelector(RecordingProxyModel* library,
                                                         QPersistentModelIndex csamtRec,
                                                         SensorProxyModel* sensors,
                                                         const QString& projectFolder, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogCSAMTMagneticSelector>()) {
    ui->setupUi(this);
    timelineView = SelectorViews::insertTimeline(ui->splitter);
    // A wheel passing over the recording box scrolls the side panel, as in every other form.
    WheelGuard::install(ui->scrollAreaWidgetContents);
    // The layer has a single criterion, RecordingTypeCol equal to REC_TYPE_CSAMT, so the private
    // view shows CSAMT recordings only.
    csamtLayer = std::make_unique<RecordingFilterLayer>(QStringLiteral("CSAMT recordings"));
    csamtLayer->useType = NoUseType;
    csamtLayer->criteria << FilterCriterion(1, RecordingData, RC::RecordingTypeCol, EqualTo,
                                            QVariant::fromValue(REC_TYPE_CSAMT));
    recordings = SelectorViews::privateView(library, csamtLayer.get());

    // The CSAMT recording is found again in the private view by its UniqueID, so later indices
    // refer to that view.
    const QString csamtId = csamtRec.sibling(csamtRec.row(), RC::UniqueID).data().toString();
    csamtRecording = recordings->recIndex(csamtId, 0);
    // On this path no controller or candidate model is created and mapUpdated is never connected,
    // so no later slot touches those null pointers.
    if (!csamtRecording.isValid()) {
        QMessageBox::warning(this, tr("Recording not found"),
                             tr("Unable to find the requested recording for selecting magnetic channel"));
        // Nothing to choose from: Save stays off, Cancel still closes.
        ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);
        connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
        return;
    }

    ui->map->setProjectFolder(projectFolder);
    ui->map->setAcceptDrops(false);
    controller = new MapTimelineController(ui->map, timelineView, recordings.get(),
                                           MapTimelineController::Selector, this);

    ui->magMetaWidget->setSensorModel(sensors);
    // No mapper is passed, so the widget shows values without writing any back.
    ui->magMetaWidget->setDataWidgetMapper(recordings.get(), nullptr);
    // The stored source recording and channel reach the channel widget before any load, so the
    // stored channel gets its " [current]" mark.
    const QString storedRec =
        csamtRecording.sibling(csamtRecording.row(), RC::MagSourceRecording).data().toString();
    ui->magMetaWidget->setCurrentSelected(
        storedRec, csamtRecording.sibling(csamtRecording.row(), RC::MagSourceChannel).data().toString());

    // The default source is the CSAMT recording's own row. It is replaced by the candidate whose
    // UniqueID equals the stored source, and kept when none matches.
    candidates = new ProcSetupProxyModel(PROCESS_SCALAR_CSAMT, this);
    candidates->setSourceModel(recordings.get());
    sourceRecording = candidates->mapFromSource(csamtRecording);
    for (int r = 0; r < candidates->rowCount(); ++r)
        if (candidates->index(r, RC::UniqueID).data().toString() == storedRec) {
            sourceRecording = candidates->index(r, 0);
            break;
        }

    ui->recsComboBox->setModel(candidates);
    ui->recsComboBox->setModelColumn(ProcSetupProxyModel::LABEL_COLUMN);
    // The combo box index is set before currentIndexChanged is connected, so this does not call
    // sourceRecChanged; firstMapUpdate does that later.
    ui->recsComboBox->setCurrentIndex(sourceRecording.row());

    connect(ui->recsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogCSAMTMagneticSelector::sourceRecChanged);
    connect(controller, &MapTimelineController::itemSelected, this,
            &DialogCSAMTMagneticSelector::mapSelectionChanged);
    connect(ui->magMetaWidget, &CsamtMagSelectMetaWidget::magSelected, this,
            &DialogCSAMTMagneticSelector::selectedChanChanged);
    // The AcceptRole button, which includes Save, accepts the dialog; every other button rejects
    // it.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        if (ui->buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
            accept();
        else
            reject();
    });
    connect(ui->map, &Map::mapUpdated, this, &DialogCSAMTMagneticSelector::firstMapUpdate);
}

DialogCSAMTMagneticSelector::~DialogCSAMTMagneticSelector() {
    // The views go before the private proxy they show.
    delete controller;
    controller = nullptr;
    delete candidates;
    candidates = nullptr;
    // The channel widget is cleared while the private view it was loaded from still exists.
    ui->magMetaWidget->clearData();
    recordings.reset();
}

QString DialogCSAMTMagneticSelector::getRecSourceId() const {
    // Reads the UniqueID of the current candidate row; an invalid index gives an empty string.
    return sourceRecording.isValid()
               ? sourceRecording.sibling(sourceRecording.row(), RC::UniqueID).data().toString()
               : QString();
}

void DialogCSAMTMagneticSelector::firstMapUpdate() {
    // Runs only on the first mapUpdated: it loads the recording the combo box shows, then narrows
    // the candidates.
    if (mapInitialised)
        return;
    sourceRecChanged(ui->recsComboBox->currentIndex());
    findIntersectedRecs();
    mapInitialised = true;
}

void DialogCSAMTMagneticSelector::setTimeFrame(int scheduleCount) {
    // The frame copies the CSAMT recording's start, stop, decimation and receiver type.
    // RowValue::enumOf is given ReceiverTypes(0) as the fallback for the receiver type.
    const QModelIndex rec = csamtRecording;
    ProcSetupFilter frame;
    frame.start = rec.siblingAtColumn(RC::StartDateTime).data(Qt::UserRole).toDateTime();
    frame.stop = rec.siblingAtColumn(RC::StopDateTime).data(Qt::UserRole).toDateTime();
    frame.decimated = rec.siblingAtColumn(RC::IsDecimated).data().toBool();
    frame.decimationScheme = RowValue::schemeOf(rec.siblingAtColumn(RC::DecimationScheme).data(Qt::UserRole));
    frame.receiverType =
        RowValue::enumOf<ReceiverTypes>(rec.siblingAtColumn(RC::RxType).data(), ReceiverTypes(0));
    frame.scheduleCount = scheduleCount;
    candidates->setFilter(frame);
}

void DialogCSAMTMagneticSelector::findIntersectedRecs() {
    if (!candidates)
        return;
    // The candidates are first listed with a schedule count of 0 and compared by schedule record
    // count. If any differ, the filter is set again with the recording's own count. Example: own
    // count 3 and candidates with 3, 3 and 5 put the third candidate's id in the warning label and
    // refilter with 3.
    setTimeFrame(0);
    const int ownCount =
        scheduleRecordCount(csamtRecording.sibling(csamtRecording.row(), RC::TxScheduleHeader));
    QSet<QString> same;
    QStringList different;
    for (int r = 0; r < candidates->rowCount(); ++r) {
        const QString id = candidates->index(r, RC::UniqueID).data().toString();
        if (scheduleRecordCount(candidates->index(r, RC::TxScheduleHeader)) == ownCount)
            same.insert(id);
        else
            different << id;
    }
    const bool anyDifferent = !different.isEmpty();
    ui->warningIconDiffScd->setVisible(anyDifferent);
    ui->warningLblDiffScd->setVisible(anyDifferent);
    ui->DiffRecLabel->setText(different.join(QLatin1Char('\n')));
    if (anyDifferent)
        setTimeFrame(ownCount);
    // Only candidates with the same count are enabled on the timeline and the map.
    timelineView->enableItems(same);
    ui->map->enableItems(same);
}

void DialogCSAMTMagneticSelector::sourceRecChanged(int row) {
    // Save goes off and the channel is cleared first. Loading the recording then emits magSelected
    // for the first channel that is on, which enables Save again; a recording with none leaves
    // Save off.
    sourceRecording = candidates->index(row, 0);
    selectedChannel.clear();
    ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);
    const QModelIndex rec = candidates->mapToSource(sourceRecording);
    // Row -1 gives an invalid index, which empties the channel widget, and the controller is then
    // asked to select an empty id.
    if (rec.isValid())
        ui->magMetaWidget->loadRecordingData(rec);
    else
        ui->magMetaWidget->clearData();
    controller->selectItem(rec.siblingAtColumn(RC::UniqueID).data().toString());
    const bool noChannel = !ui->magMetaWidget->isValid();
    ui->warningIconNoCH->setVisible(noChannel);
    ui->warningLblNoCH->setVisible(noChannel);
}

void DialogCSAMTMagneticSelector::mapSelectionChanged(QPersistentModelIndex source_idx) {
    // The library index is mapped through the private view and then through the candidates. A
    // recording that is not a candidate sets the combo box to -1, and that change calls
    // sourceRecChanged.
    const QModelIndex row = candidates->mapFromSource(recordings->mapFromSource(source_idx));
    ui->recsComboBox->setCurrentIndex(row.isValid() ? row.row() : -1);
}

void DialogCSAMTMagneticSelector::selectedChanChanged(QString chanTag) {
    selectedChannel = chanTag;
    // Save is enabled only when the tag is not empty.
    ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(!chanTag.isEmpty());
}
