// The project window's actions started from the main window's menus and the library page.
#include "windows/ProjectWindow.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/SensorProxyModel.h"
#include "common/DipoleLocRef.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTSiteController.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "exports/ExportRecordingDlg.h"
#include "fieldqc/DialogLayout.h"
#include "live/VtRemoteControlDialog.h"
#include "maps/RecLibraryMap.h"
#include "maps/VtMapProjection.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "filters/RecLibraryFilterToolbar.h"
#include "recordings/MultiRecEditor.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingDeletionCost.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "setup/MultiSitePNT.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "tdem/TDEMDataTab.h"
#include "viewers/MultiChannelSelector.h"
#include "vtlib/base/VtUtils.h"

#include <QDebug>
#include <QMessageBox>

namespace RC = RecordingDataCol;

namespace {

// Column of a recording's row that openRecExporter sets true while a time-series export of that
// recording runs and sets false after it. prepareDeletion reads it to keep that recording.
constexpr int TsExportColumn = 94;

// Reads the item from the internal pointer of column 0 of the same row, so any column of a row
// gives the same item. Callers pass source-model indexes, mapping proxy indexes with mapToSource
// first.
RecordingDataItem* itemOf(const QModelIndex& sourceIndex) {
    return static_cast<RecordingDataItem*>(sourceIndex.siblingAtColumn(0).internalPointer());
}

// Emits the layout panel's ignoreChanges(true) now and ignoreChanges(false) on every way out.
class IgnoringLayoutChanges {
public:
    explicit IgnoringLayoutChanges(DialogLayout* panel) : m_panel(panel) { emit m_panel->ignoreChanges(true); }
    ~IgnoringLayoutChanges() { emit m_panel->ignoreChanges(false); }
    // Copying is deleted so that one guard emits exactly one true and one false. A copy would emit
    // ignoreChanges(false) twice.
    IgnoringLayoutChanges(const IgnoringLayoutChanges&) = delete;
    IgnoringLayoutChanges& operator=(const IgnoringLayoutChanges&) = delete;

private:
    // Not owned: the panel has to outlive the guard.
    DialogLayout* m_panel;
};

} // namespace

void ProjectWindow::addDataProject() {
    // Cancelling the picker gives an empty list. The loader is only asked to copy when at least
    // one folder was chosen.
    const QStringList folders = VtFileDialog::getExistingDirectories(
        "ManageMainWindow", nullptr, tr("Select recording folders to import"), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!folders.isEmpty())
        m_recLoader->copyRecordings(folders);
}

void ProjectWindow::openCalibrationDialog() {
    // The modal dialog works on the window's calibration model and opens with its first
    // calibration file selected. exec blocks until it closes.
    DialogCalibration dialog(m_calModel, LayoutProjectLibrary, this);
    dialog.selectFirstCalFile();
    dialog.exec();
}

void ProjectWindow::findCalibrationFiles() {
    const QStringList files = VtFileDialog::getOpenFileNames("ProjectWindow", nullptr, tr("Select a Calibration File"),
                                                             QString(), tr("Cal files (*.scal *.rxcal)"));
    // An empty selection, as from a cancelled picker, adds nothing.
    if (!files.isEmpty())
        m_calModel->addCalibrationFiles(files);
}

bool ProjectWindow::csamtSiteOpenInEditor(const QString& recId) const {
    // The controller and tab are null until they are built, and then no editor can hold the site.
    // One recording can feed several CSAMT sites, so each site id is tried, and the first open one
    // gives true.
    if (!m_csamtController || !m_csamtTab)
        return false;
    const QSet<QString> siteIds = m_csamtController->getCSAMTSiteIDFromRec(recId);
    for (const QString& siteId : siteIds)
        if (m_csamtTab->openEditor(siteId))
            return true;
    return false;
}

void ProjectWindow::prepareDeletion(QList<QPersistentModelIndex> indexes) {
    QList<int> types;
    // The types of every chosen row are gathered before asking, so the question can list what
    // deleting them costs. An empty cost text adds nothing to the message.
    for (const QPersistentModelIndex& index : qAsConst(indexes))
        types << index.sibling(index.row(), RC::RecordingTypeCol).data().toInt();
    // The suffix gives "recordings" for two or more rows and "recording" for one.
    QString text = tr("Are you sure you want to delete the selected recording%1 and all its associated files?")
                       .arg(indexes.size() >= 2 ? QStringLiteral("s") : QString());
    const QString costs = RecordingDeletionCost::ofTypes(types);
    if (!costs.isEmpty())
        text += QStringLiteral("\n\n") + costs;
    text += tr("\n\nThe receiver's own folder is not touched: importing it again brings the recording back, but not "
               "what its deletion removed. This cannot be undone.");
    // Any answer but Yes, including closing the box, cancels the whole deletion.
    if (QMessageBox::question(nullptr, tr("Confirm Delete"), text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;

    // Ids of CSAMT recordings the model really removed. Only their receiver items are taken off
    // the map.
    QList<QString> removedCsamt;
    for (const QPersistentModelIndex& index : qAsConst(indexes)) {
        // Persistent indexes follow the rows shifted by earlier removals in this loop. One whose
        // row is already gone, such as a duplicate entry, is invalid and skipped.
        if (!index.isValid())
            continue;
        // A recording whose time-series export is running is reported and kept. The loop goes on
        // with the other recordings.
        if (index.sibling(index.row(), TsExportColumn).data().toBool()) {
            QMessageBox::information(nullptr, tr("Could not delete recording"),
                                     tr("Currently exporting Time Series. Could not delete recording %1.")
                                         .arg(index.data().toString()));
            continue;
        }
        // The id is read before removeRows, because the row's data cannot be read once the row is
        // gone.
        const QString id = index.sibling(index.row(), RC::UniqueID).data().toString();
        if (index.sibling(index.row(), RC::RecordingTypeCol).data().toInt() == REC_TYPE_CSAMT) {
            // Each open editor check, CSAMT first and then TDEM, keeps only this recording and
            // moves on to the next one.
            if (csamtSiteOpenInEditor(id)) {
                QMessageBox::warning(this, tr("Currently Editing"),
                                     tr("Cannot delete a CSAMT recording that related to a site that is open in the "
                                        "editor."));
                continue;
            }
        }
        // The editor's site reads the recording's rows and channels, and its folder takes the mask.
        if (m_tdemTab && m_tdemTab->recordingOpenInEditor(id)) {
            VtExceptionHandler::presenter()->showWarning(
                this, tr("Currently Editing"), tr("Cannot delete a recording whose TDEM site is open in the stack editor."));
            continue;
        }
        // The type is read again here, still before removeRows, for the same reason as the id.
        const bool csamt = index.sibling(index.row(), RC::RecordingTypeCol).data().toInt() == REC_TYPE_CSAMT;
        // The id is recorded only when the model removed the row and the recording was CSAMT. A
        // failed removal leaves the map item in place.
        if (m_recModel->removeRows(index.row(), 1, index.parent()) && csamt)
            removedCsamt.append(id);
    }
    // Runs even when nothing was removed. The list the map returns is passed on through
    // setCsamtSites.
    emit setCsamtSites(m_map->removeRxMapItem(removedCsamt));
}

void ProjectWindow::openRecExporter(bool onlySelected, ExpRecEntryType entry) {
    QList<RecordingDataItem*> items;
    QPersistentModelIndex marked;
    // The recordings come from one of three places: every row the filtered view shows
    // (onlySelected false), the one recording in the layout pane for a selected time-series
    // export, or else the timeline's selection.
    if (!onlySelected) {
        // Walks the proxy, so only recordings that pass the current filters are exported.
        for (int row = 0; row < m_recView->rowCount(); ++row)
            items.append(itemOf(m_recView->mapToSource(m_recView->index(row, 0))));
    } else if (entry == ExpRecTsJson) {
        // The pane holds a proxy index. With nothing shown, or a row the proxy no longer maps, the
        // function logs and returns before any flag is set.
        const QPersistentModelIndex current = m_layoutPanel->getCurrentIndex();
        if (!current.isValid()) {
            qWarning() << "time-series export asked with no recording shown; nothing exported";
            return;
        }
        const QModelIndex source = m_recView->mapToSource(current);
        if (!source.isValid()) {
            qWarning() << "time-series export asked for a recording the library no longer shows";
            return;
        }
        items.append(itemOf(source));
        // Kept as a persistent index so it follows the row while the dialog runs, or turns invalid
        // if the row goes. It is set true now and cleared after the dialog.
        marked = source.siblingAtColumn(TsExportColumn);
        m_recModel->setData(marked, true, Qt::EditRole);
    } else {
        for (const QPersistentModelIndex& index : m_timeline->getSelectedIndices())
            items.append(itemOf(index));
    }

    // True for the whole export of any entry type, not only time series.
    exportingTimeSeries = true;
    // A runner set by setRecordingExportRunner replaces the modal dialog. Both calls return only
    // when the export is over, so the flags below are cleared after it.
    if (recordingExportRunner()) {
        recordingExportRunner()(items, m_name, entry, this);
    } else {
        ExportRecordingDlg dialog(items, m_name, entry, this);
        dialog.exec();
    }
    exportingTimeSeries = false;
    // Only a time-series export sets marked. If its row was removed meanwhile, the index is
    // invalid and nothing is written.
    if (marked.isValid())
        m_recModel->setData(marked, false, Qt::EditRole);
}

void ProjectWindow::openMultiRecEditor(QSet<QString> recordingIds) {
    // The panel ignores changes while the editor runs. The guard's destructor releases it on every
    // return, including the early one below.
    IgnoringLayoutChanges ignoring(m_layoutPanel);
    // An empty set means every row of the source model, not just the filtered view. For example,
    // three rows and no ids give a set of their three UniqueID values.
    if (recordingIds.isEmpty())
        for (int row = 0; row < m_recModel->rowCount(); ++row)
            recordingIds.insert(m_recModel->index(row, RC::UniqueID).data().toString());
    // Still empty only when the project has no recordings.
    if (recordingIds.isEmpty()) {
        QMessageBox::critical(this, tr("No Recordings"),
                              tr("Cannot open the multi-recording editor with no recordings in the project."));
        return;
    }
    MultiRecEditor editor(m_path, m_sensorView, m_recModel, recordingIds, this);
    editor.initFilters(m_filterToolbar->getCurrentGroupIdx(), m_filterToolbar->getCurrentFilterIdx());
    // Only an accepted editor asks the layout pane to update.
    if (editor.exec() == QDialog::Accepted)
        emit m_layoutPanel->updateRequested();
}

void ProjectWindow::openMultiPntDialog() {
    MultiSitePNT dialog(m_recModel, m_calModel, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog fills params. The PNT tab is shown only when startProcessing accepts them.
    if (startProcessing(dialog.params))
        setCurrentTab(ProcessedPNTTab);
}

void ProjectWindow::openRemoteControlDlg() {
    VtRemoteControlDialog dialog(nullptr);
    dialog.exec();
}

void ProjectWindow::openMultiChannelSelectorDlg() {
    MultiChannelSelector dialog(m_recView, this);
    dialog.exec();
}

void ProjectWindow::openProjectSettingsDlg(int page) {
    ProjectSettingsDlg dialog(ProjectSettingsDlg::SettingsPages(page), m_path, nullptr);
    connect(&dialog, &ProjectSettingsDlg::currentGridsUpdated, this, &ProjectWindow::gridsUpdated);
    // Runs on every close, but only the grids page reports back. A grid read failure is logged,
    // and the signal carries an empty id instead of an exception leaving the slot.
    connect(&dialog, &QDialog::finished, this, [this, page] {
        if (page != ProjectSettingsDlg::GridsPage)
            return;
        QString gridId;
        try {
            gridId = GridManager::getInstance(m_path)->getDefaultGrid().id;
        } catch (const std::exception& e) {
            qWarning() << "the project's grids could not be read:" << e.what();
        }
        emit gridSettingsDialogClosed(m_path, gridId);
    });
    dialog.exec();
}

// For each CSAMT recording with no grid id, or an id the manager no longer has, sets the default
// grid and the grid-origin dipole reference, then saves the recording at once. Failed saves are
// collected and shown in one warning.
void ProjectWindow::gridsUpdated() {
    {
        // The guard sits in an inner block, so the panel stops ignoring changes before the CSAMT
        // controller hears about the new grid origin.
        IgnoringLayoutChanges ignoring(m_layoutPanel);
        GridManager* grids = GridManager::getInstance(m_path);
        const GridData defaultGrid = grids->getDefaultGrid();
        // With an empty default id, no recording is changed and no projection is checked. The pane
        // is still asked to update.
        if (!defaultGrid.id.isEmpty()) {
            QStringList unsaved;
            for (int row = 0; row < m_recModel->rowCount(); ++row) {
                const QModelIndex id = m_recModel->index(row, RC::UniqueID);
                if (id.siblingAtColumn(RC::RecordingTypeCol).data().toInt() != REC_TYPE_CSAMT)
                    continue;
                const QString gridId = id.siblingAtColumn(RC::GridId).data().toString();
                // A recording keeps its grid when the manager still has that id.
                if (!gridId.isEmpty() && grids->containsGrid(gridId))
                    continue;
                m_recModel->setData(id.siblingAtColumn(RC::GridId), defaultGrid.id, Qt::EditRole);
                m_recModel->setData(id.siblingAtColumn(RC::DipoleLocationRef), QVariant::fromValue(GridOrigin),
                                    Qt::EditRole);
                // Any code other than SAVE_JSON_SUCCESS adds a line of the form "unique id:
                // message". The id comes from the UniqueID column's data.
                const int code = m_recModel->save(id);
                if (code != SAVE_JSON_SUCCESS)
                    unsaved << QStringLiteral("%1: %2").arg(
                        id.data().toString(), VeltropUtil::getErrMsgFromCode(static_cast<SaveJsonCode>(code)));
            }
            if (!unsaved.isEmpty())
                VtExceptionHandler::presenter()->showWarning(
                    this, tr("Grid Not Saved"),
                    tr("The default grid could not be saved in the metadata of these recordings; a damaged or "
                       "read-only metadata copy is left as it is, so these recordings are not on the grid when "
                       "the project is opened again:\n\n%1")
                        .arg(unsaved.join(QLatin1Char('\n'))));
            // Under UTM, the first grid found at latitude and longitude 0 gives one warning,
            // switches the map to Web Mercator and zooms to full extent. The break stops the
            // search there.
            if (m_map->getProjection().type() == UTM) {
                for (const GridData& grid : grids->grids()) {
                    if (isEqual(grid.lat, 0.0, 0.0) && isEqual(grid.lon, 0.0, 0.0)) {
                        QMessageBox::warning(
                            this, tr("Uninitialized Grid"),
                            tr("There is an uninitialized grid (latitude 0 and longitude 0) which can cause errors "
                               "with UTM projection. To fix this, navigate to the grid settings and position your "
                               "grid(s) appropriately."));
                        m_map->setProjection(VtMapProjection(WebMercator));
                        m_map->zoomFullExtent();
                        break;
                    }
                }
            }
        }
        emit m_layoutPanel->updateRequested();
    }
    m_csamtController->gridOriginUpdated();
}

void ProjectWindow::addProcessedSitesToProject() {
    // The filter accepts .vtzip and .vtsite archives.
    const QStringList files = VtFileDialog::getOpenFileNames(
        "ManageMainWindow", this, tr("Select a Processed Site Archive"), QString(),
        tr("Processed Site Archive files (*%1 *%2)").arg(".vtzip", ".vtsite"));
    // Called even with an empty selection. The loader also gets the ids of the sites the process
    // data already holds.
    m_siteLoader->addArchivedSites(files, m_processData->siteIds(), this);
}
