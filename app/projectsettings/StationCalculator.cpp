/*
 * Drives the CSAMT station editor for one recording row of a library model. The constructor wraps
 * the row's channels in a ChannelsCustomProxy and binds the line, station, line offset and
 * electrode offset boxes through a manual-submit QDataWidgetMapper. It fills the grid list from
 * the project's GridManager, and every box change reruns calculateOffsets, which leaves pending
 * values in the proxy. addGridClicked keeps at most one pending grid: one made from the recording
 * when the project has none, or the selected grid moved onto it. accept stores that grid, then the
 * grid reference, mapper and proxy values; reject drops it.
 */
#include "projectsettings/StationCalculator.h"

#include "common/ChannelDataCols.h"
#include "common/DipoleLocRef.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "projectsettings/ChannelsCustomProxy.h"
#include "projectsettings/GridManager.h"

#include "ui_StationCalculator.h"

#include <QDataWidgetMapper>
#include <QDir>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QUuid>

namespace CC = ChannelDataCols;
namespace RC = RecordingDataCol;

namespace {

const char* const kPlusIcon = ":/icons/fugue/plus.png";
const char* const kMoveIcon = ":/icons/fugue/map-resize-actual.png";

QString creationTooltip() {
    return StationCalculator::tr("Create a new grid using this recording’s GPS coordinates as the origin. Can use "
                                 "this option only if no grids currently exist for the project.");
}

QString updateTooltip() {
    return StationCalculator::tr("Update the default grid's coordinates to match this recording's GPS origin.");
}

// The origin is the two formatted coordinates joined by one space, and both entry texts use it.
QString originText(const GridData& grid) {
    return VeltropUtil::getFormattedLatitudeCoord(grid.lat) + QLatin1Char(' ') +
           VeltropUtil::getFormattedLongitudeCoord(grid.lon);
}

// A variant without a GridData, such as the current data of an empty combo box, gives a default
// grid whose empty id the callers treat as no grid.
GridData gridOf(const QVariant& value) {
    return value.canConvert<GridData>() ? value.value<GridData>() : GridData();
}

} // namespace

// The angle shown is the true azimuth, azimuth plus declination, to six significant digits:
// azimuth 12.5 and declination 3.25 give "(15.75°)".
QString StationCalculator::gridEntryText(const GridData& grid) {
    QString text = grid.name + QStringLiteral(" - Origin: %1 - (%2%3)")
                                   .arg(originText(grid))
                                   .arg(QString::number(grid.azimuth + grid.declination, 'g', 6))
                                   .arg(QChar(0x00B0));
    if (grid.isDefault)
        text += QStringLiteral(" - (default)");
    return text;
}

QString StationCalculator::newGridEntryText(const GridData& grid) {
    return grid.name + QStringLiteral(" - Origin: ") + originText(grid) + QStringLiteral(" [unsaved]");
}

StationCalculator::StationCalculator(QAbstractItemModel* model, QModelIndex recIdx, LayoutMode mode, QWidget* parent)
    : QDialog(parent), form(new Ui::StationCalculator), model(model), layoutMode(mode) {
    // Registered first, before any grid is put into a QVariant for the grid list.
    GridData::registerMetaType();
    form->setupUi(this);
    // Any cell of the recording's row will do: work from its first column.
    if (recIdx.isValid())
        recIdx = recIdx.sibling(recIdx.row(), RC::UniqueID);
    recIndex = recIdx;

    const QString uniqueId = recData(RC::UniqueID).toString();
    setWindowTitle(tr("CSAMT Station Editor - ") + uniqueId);

    stationTable = new ChannelsCustomProxy(model, uniqueId, this);
    form->tableView->setModel(stationTable);
    // The view's root is the proxy's first row, the recording, so the table lists the channel rows
    // under it.
    form->tableView->setRootIndex(stationTable->index(0, 0));
    form->tableView->verticalHeader()->hide();

    connect(form->addGridBtn, &QToolButton::clicked, this, &StationCalculator::addGridClicked);
    connect(form->gridSettingsBtn, &QToolButton::clicked, this, &StationCalculator::requestOpenGridSettings);

    showStationColumns();
    stationTable->setDynamicSortFilter(true);
    stationTable->sort(0, Qt::AscendingOrder);
    form->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    form->autoStationNamingGrpBox->enableIconDisplay(true);
    form->autoStationNamingGrpBox->setChecked(true);
    form->autoStationNamingGrpBox->setToolTip(
        tr("Using the following line number and station number, rename all of stations in the format "
           "\"L<line #>S<station #>\"\nwhere the number typed in the 'S' field corresponds to the first enabled "
           "channel in the table"));
    form->autoStationOffsetCalcGrpBox->enableIconDisplay(true);
    form->autoStationOffsetCalcGrpBox->setChecked(true);
    form->autoStationOffsetCalcGrpBox->setToolTip(
        QStringLiteral("<html><img src=':/img/VuzuriZUDUV_Grid_Definitions.png'></html>"));

    mapper = new QDataWidgetMapper(this);
    mapper->setModel(model);
    // With manual submit, the four boxes reach the model only at mapper->submit in accept, so
    // Cancel leaves the record as it was.
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper->setRootIndex(recIndex.parent());
    mapper->addMapping(form->lineSpinBox, RC::LineIndex);
    mapper->addMapping(form->stationSpinBox, RC::StartingStation);
    mapper->addMapping(form->lineOffset, RC::LineOffset);
    mapper->addMapping(form->e1PosElectrodeOffset, RC::FirstElectrodeOffset);
    mapper->setCurrentModelIndex(recIndex);

    // Run once here, before the change signals are connected; the mapper has already filled the
    // boxes, so loading them starts no extra runs.
    calculateOffsets();

    connect(stationTable, &ChannelsCustomProxy::dipoleChanged, this,
            [this](const QSet<QString>& changed) { changeList = changed; });
    // Choosing another grid enables the offset group again, but only in the project library
    // layout.
    connect(form->gridsComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this]() { form->autoStationOffsetCalcGrpBox->setEnabled(layoutMode == LayoutProjectLibrary); });
    connect(stationTable, &ChannelsCustomProxy::dipoleEdited, this, &StationCalculator::calculateOffsets);
    connect(form->lineSpinBox, qOverload<int>(&QSpinBox::valueChanged), this, &StationCalculator::calculateOffsets);
    connect(form->stationSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &StationCalculator::calculateOffsets);
    connect(form->lineOffset, qOverload<int>(&QSpinBox::valueChanged), this, &StationCalculator::calculateOffsets);
    connect(form->e1PosElectrodeOffset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &StationCalculator::calculateOffsets);
    connect(form->autoNameStationsBtn, &QPushButton::clicked, this, &StationCalculator::autoRenameStations);

    // Outside the project library there is no grid to pick, so the offset group and the offset
    // column are switched off.
    if (layoutMode == LayoutProjectLibrary) {
        setupGridsCombo(recData(RC::FilePath).toString(), recData(RC::GridId).toString());
    } else {
        form->gridSelectionGrp->setEnabled(false);
        form->autoStationOffsetCalcGrpBox->setEnabled(false);
        form->autoStationOffsetCalcGrpBox->setCheckable(false);
        hideStationOffsetColumn();
    }
}

StationCalculator::~StationCalculator() = default;

// An invalid recording index, which a persistent index becomes once its row is gone, gives invalid
// cells and so empty data for every column.
QModelIndex StationCalculator::recCell(int column) const {
    if (!recIndex.isValid())
        return QModelIndex();
    return model->index(recIndex.row(), column, recIndex.parent());
}

QVariant StationCalculator::recData(int column, int role) const {
    return recCell(column).data(role);
}

QString StationCalculator::projectPath() const {
    // For example "/data/proj/rec1/" cleans to "/data/proj/rec1" and gives "/data/proj"; an empty
    // folder gives an empty path, which addGridClicked refuses.
    const QString folder = recData(RC::FilePath).toString();
    if (folder.isEmpty())
        return QString();
    // As the recording rows find their grid: the folder that holds the recording folder.
    return QFileInfo(QDir::cleanPath(folder)).absolutePath();
}

QPushButton* StationCalculator::saveButton() const {
    return form->buttonBox->button(QDialogButtonBox::Save);
}

int StationCalculator::channelRowCount() const {
    const QModelIndex recording = stationTable->index(0, 0);
    return recording.isValid() ? stationTable->rowCount(recording) : 0;
}

// Goes through column 0 of the proxy row and then to the source sibling, so columns the proxy
// hides or moves are still reached. A row outside 0..channelRowCount()-1, or a missing recording,
// gives an invalid index.
QModelIndex StationCalculator::chanSourceCell(int row, int column) const {
    const QModelIndex recording = stationTable->index(0, 0);
    if (!recording.isValid() || row < 0 || row >= stationTable->rowCount(recording))
        return QModelIndex();
    const QModelIndex first = stationTable->mapToSource(stationTable->index(row, 0, recording));
    return first.sibling(first.row(), column);
}

QModelIndex StationCalculator::getIdx(int row, int column) const {
    return stationTable->mapFromSource(chanSourceCell(row, column));
}

QVariant StationCalculator::getChanData(int row, int column, int role) const {
    return stationTable->sourceCellData(chanSourceCell(row, column), role);
}

// ChanOn is read under Qt::UserRole, pending value first; channels switched off are skipped by the
// naming and offset passes.
bool StationCalculator::channelOn(int row) const {
    return getChanData(row, CC::ChanOn, Qt::UserRole).toBool();
}

void StationCalculator::hideStationOffsetColumn() {
    stationTable->setHiddenColumns({CC::ChanDipoleCentre});
    // Hiding a column moves the later ones down: the view's choice is made again by column.
    showStationColumns();
}

void StationCalculator::showStationColumns() {
    // Only the tag, name, length and offset are shown; line and station indices are computed.
    const QModelIndex recording = stationTable->index(0, 0);
    for (int column = 0; column < stationTable->columnCount(recording); ++column) {
        // Each view column is judged by its source column, so the choice holds whatever columns
        // the proxy hides or shifts.
        const int source = stationTable->mapToSource(stationTable->index(0, column)).column();
        form->tableView->setColumnHidden(column, source != CC::ChanTag && source != CC::ChanDipoleName &&
                                                     source != CC::ChanDipoleLength &&
                                                     source != CC::ChanDipoleCentre);
    }
}

void StationCalculator::setAddButtonForCreation(bool creation) {
    form->addGridBtn->setIcon(QIcon(QString::fromLatin1(creation ? kPlusIcon : kMoveIcon)));
    form->addGridBtn->setToolTip(creation ? creationTooltip() : updateTooltip());
}

// The item data keeps the stored grid, not the moved copy; accept takes only its id, and the new
// origin travels in updatedGrid.
void StationCalculator::listStoredGrids(const QVector<GridData>& grids) {
    for (const GridData& grid : grids) {
        QString text;
        if (gridUpdated && grid.id == updatedGrid.id) {
            GridData moved = grid;
            moved.lat = updatedGrid.lat;
            moved.lon = updatedGrid.lon;
            text = gridEntryText(moved) + QStringLiteral(" [unsaved]");
        } else {
            text = gridEntryText(grid);
        }
        form->gridsComboBox->addItem(text, QVariant::fromValue(grid));
    }
}

// Lists the grids of the folder above the recording folder and selects the one whose id equals
// gridId. With no gridId, the default grid with a non-empty id is chosen, the last one when
// several match. A recording outside a project gets a disabled list and no offset column.
void StationCalculator::setupGridsCombo(const QString& recPath, const QString& gridId) {
    QComboBox* list = form->gridsComboBox;
    list->clear();
    if (!VeltropUtil::isRecInOrvProject(recPath)) {
        list->setEnabled(false);
        hideStationOffsetColumn();
        return;
    }
    const QVector<GridData> grids =
        GridManager::getInstance(QFileInfo(QDir::cleanPath(recPath)).absolutePath())->grids();
    int candidate = -1;
    for (int i = 0; i < grids.size(); ++i) {
        const GridData& grid = grids.at(i);
        list->addItem(gridEntryText(grid), QVariant::fromValue(grid));
        if (grid.id == gridId || (gridId.isEmpty() && grid.isDefault && !grid.id.isEmpty()))
            candidate = i;
    }
    // When nothing matched, -1 leaves the list with no selection.
    list->setCurrentIndex(candidate);

    if (list->currentIndex() < 0)
        hideStationOffsetColumn();
    else
        form->gridSettingsBtn->setEnabled(true);

    // Three states follow. Grids but no selection keeps Save off until a grid is picked or moved
    // here. A selection enables the list, with the add button set to move the grid. No grids
    // disables the list and Save, and the button switches to creating a grid.
    if (list->count() > 0 && list->currentIndex() < 0) {
        saveButton()->setEnabled(false);
    } else if (list->count() > 0) {
        list->setEnabled(true);
        setAddButtonForCreation(false);
    } else {
        list->setEnabled(false);
        setAddButtonForCreation(true);
        saveButton()->setEnabled(false);
    }
}

// Rebuilds the list from the store for projectPath, keeping a pending move's text, and appends a
// pending new grid last. The last stored grid whose id equals gridId is selected, and the add
// button offers creation only while the list is empty.
void StationCalculator::addGridsToCombo(const QString& projectPath, const QString& gridId) {
    QComboBox* list = form->gridsComboBox;
    list->clear();
    const QVector<GridData> grids = GridManager::getInstance(projectPath)->grids();
    listStoredGrids(grids);
    int match = -1;
    for (int i = 0; i < grids.size(); ++i)
        if (grids.at(i).id == gridId)
            match = i;
    if (newGridCreated)
        list->addItem(newGridEntryText(newGrid), QVariant::fromValue(newGrid));
    if (match >= 0)
        list->setCurrentIndex(match);
    list->setEnabled(list->count() > 0);
    setAddButtonForCreation(list->count() == 0);
}

// Makes at most one pending grid per dialog run; Save or Cancel clears it.
void StationCalculator::addGridClicked() {
    // Grids belong to projects: never write a settings file beside a recording outside one.
    const QString project = projectPath();
    if (layoutMode != LayoutProjectLibrary || project.isEmpty() ||
        !VeltropUtil::isRecInOrvProject(recData(RC::FilePath).toString()))
        return;
    const QVector<GridData> grids = GridManager::getInstance(project)->grids();
    QComboBox* list = form->gridsComboBox;
    // Stored grids exist: the selected one is moved onto the recording's location, only once, and
    // any pending new grid is dropped.
    if (!grids.isEmpty()) {
        if (!updatedGrid.id.isEmpty())
            return;
        const GridData current = gridOf(list->currentData(Qt::UserRole));
        if (current.id.isEmpty())
            return;
        // A grid made here already lies on this recording; it is stored as made.
        if (newGridCreated && current.id == newGrid.id)
            return;
        const QGeoCoordinate location = recData(RC::Location, Qt::UserRole).value<QGeoCoordinate>();
        updatedGrid = current;
        updatedGrid.lat = location.latitude();
        updatedGrid.lon = location.longitude();
        gridUpdated = true;
        newGridCreated = false;
        newGrid = GridData();

        // The list is rebuilt so the moved grid shows its new origin and "[unsaved]", and its row
        // is selected again by id.
        list->clear();
        listStoredGrids(grids);
        for (int i = 0; i < grids.size(); ++i)
            if (grids.at(i).id == current.id)
                list->setCurrentIndex(i);
    } else {
        // No stored grids: a new grid is made from this recording only once, then listed last and
        // selected.
        if (!newGrid.id.isEmpty())
            return;
        newGrid = createNewGrid(model, recIndex);
        newGridCreated = true;
        gridUpdated = false;
        updatedGrid = GridData();
        list->addItem(newGridEntryText(newGrid), QVariant::fromValue(newGrid));
        list->setCurrentIndex(list->count() - 1);
        setAddButtonForCreation(false);
    }
    // Either branch leaves a grid chosen, so Save, the list and the grid settings button become
    // usable.
    saveButton()->setEnabled(true);
    list->setEnabled(true);
    form->gridSettingsBtn->setEnabled(true);
}

// The name counts from the list's size: with an empty list it is "Grid 1". The origin is the
// recording's location, the angles come from its azimuth and declination texts, and the grid is
// always marked default.
GridData StationCalculator::createNewGrid(QAbstractItemModel* model, QModelIndex recIdx) {
    GridData grid;
    grid.name = tr("Grid %1").arg(form->gridsComboBox->count() + 1);
    grid.id = QUuid::createUuid().toString();
    if (model && recIdx.isValid()) {
        const QModelIndex first = recIdx.sibling(recIdx.row(), RC::UniqueID);
        const QGeoCoordinate location =
            first.sibling(first.row(), RC::Location).data(Qt::UserRole).value<QGeoCoordinate>();
        grid.lat = location.latitude();
        grid.lon = location.longitude();
        // Texts that are no number count as 0, which toDouble gives.
        grid.azimuth = first.sibling(first.row(), RC::GridAzimuth).data(Qt::DisplayRole).toString().toDouble();
        grid.declination =
            first.sibling(first.row(), RC::GridDeclination).data(Qt::DisplayRole).toString().toDouble();
    }
    grid.isDefault = true;
    return grid;
}

void StationCalculator::autoRenameStations() {
    const int line = form->lineSpinBox->value();
    int station = form->stationSpinBox->value();
    for (int row = 0; row < channelRowCount(); ++row) {
        if (!channelOn(row))
            continue;
        stationTable->setPendingValue(chanSourceCell(row, CC::ChanDipoleName), tr("L%1S%2").arg(line).arg(station));
        ++station;
    }
}

void StationCalculator::calculateOffsets() {
    const int line = form->lineSpinBox->value();
    int station = form->stationSpinBox->value();
    double along = form->e1PosElectrodeOffset->value();
    // Dipoles laid end to end from the first electrode; each station sits at its dipole's middle.
    // Written under the source cells, so a hidden offset column still receives its values.
    for (int row = 0; row < channelRowCount(); ++row) {
        if (!channelOn(row))
            continue;
        stationTable->setPendingValue(chanSourceCell(row, CC::ChanLineIndex), line);
        stationTable->setPendingValue(chanSourceCell(row, CC::ChanStationIndex), station);
        // With electrode offset 5 and lengths 50 and 40 on two enabled channels, the centres are
        // 30 and 75 and along ends at 95. A disabled channel neither takes a station number nor
        // moves along.
        const double length = getChanData(row, CC::ChanDipoleLength, Qt::DisplayRole).toDouble();
        stationTable->setPendingValue(chanSourceCell(row, CC::ChanDipoleCentre), along + 0.5 * length);
        ++station;
        along += length;
    }
}

void StationCalculator::storePendingGrid() {
    // With nothing pending, the store is not touched.
    if (!newGridCreated && !gridUpdated)
        return;
    GridManager* store = GridManager::getInstance(projectPath());
    if (newGridCreated) {
        // Grids added meanwhile through the grid settings stay; the made grid, marked default,
        // takes the default over as any later default entry does.
        QVector<GridData> grids = store->grids();
        if (newGrid.isDefault)
            for (GridData& grid : grids)
                grid.isDefault = false;
        grids.append(newGrid);
        // The whole list is written back through save, while a moved grid goes through updateGrid
        // instead.
        store->save(grids);
    } else {
        store->updateGrid(updatedGrid);
    }
}

void StationCalculator::clearPendingGrids() {
    newGrid = GridData();
    newGridCreated = false;
    updatedGrid = GridData();
    gridUpdated = false;
}

void StationCalculator::accept() {
    // An accept while Save is disabled does nothing and keeps the dialog open.
    if (!saveButton()->isEnabled())
        return;
    // Read before storing, so the reference written below is the grid selected now; for a new grid
    // that is the id just stored.
    const GridData current = gridOf(form->gridsComboBox->currentData(Qt::UserRole));
    // Any entry in the list puts the recording on the selected grid; an empty list leaves it on
    // its receiver location.
    const bool onGrid = form->gridsComboBox->count() > 0;

    // The store may refuse (a newer or unreadable settings file): its exception leaves the
    // library as it was and the dialog open.
    storePendingGrid();
    clearPendingGrids();

    // Only the edited recording moves onto the grid; other recordings keep their own.
    if (!onGrid) {
        model->setData(recCell(RC::DipoleLocationRef), QVariant::fromValue(ReceiverLocation), Qt::EditRole);
    } else {
        model->setData(recCell(RC::DipoleLocationRef), QVariant::fromValue(GridOrigin), Qt::EditRole);
        model->setData(recCell(RC::GridId), current.id, Qt::EditRole);
    }
    // The line offset goes in before the station offsets that the channel rows place with it.
    mapper->submit();
    stationTable->commitChanges();
    QDialog::accept();
}

void StationCalculator::reject() {
    // A made grid was never stored, so there is nothing to take out of the store.
    clearPendingGrids();
    QDialog::reject();
}
