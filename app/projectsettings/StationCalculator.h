#pragma once

#include "plots/LayoutMode.h"
#include "projectsettings/GridData.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

class ChannelsCustomProxy;
class QAbstractItemModel;
class QDataWidgetMapper;
class QPushButton;

namespace Ui {
class StationCalculator;
}

// The station editor of one CSAMT recording: places its dipoles on a survey grid, names them
// as stations of a line and computes their line and station indices and offsets. Nothing is
// written until Save: station values wait in the station table, the four number fields in a
// mapper, a made or moved grid in the dialog. Save stores the grid first, so a grid store
// that refuses leaves the recording library untouched and the dialog open.
//
// `model` is the recording library view that holds the recording (the recording proxy passes
// itself); only model operations, roles and the row column numbers are used.
class StationCalculator : public QDialog {
    Q_OBJECT
public:
    StationCalculator(QAbstractItemModel* model, QModelIndex recIdx, LayoutMode mode, QWidget* parent = nullptr);
    ~StationCalculator() override;

    // Tags of the channels whose station name or dipole length Save wrote.
    QSet<QString> changeList;

    Q_INVOKABLE GridData createNewGrid(QAbstractItemModel* model, QModelIndex recIdx);
    void setupGridsCombo(const QString& recPath, const QString& gridId);

    // The station table's index of a channel cell (a channel column) under the recording row;
    // invalid while that column is hidden.
    QModelIndex getIdx(int row, int column) const;
    // That cell's data, the pending value first; also for a hidden column.
    QVariant getChanData(int row, int column, int role = Qt::DisplayRole) const;

    ChannelsCustomProxy* stationTableModel() const { return stationTable; }
    const GridData& pendingNewGrid() const { return newGrid; }
    const GridData& pendingUpdatedGrid() const { return updatedGrid; }

    // "<name> - Origin: <lat> <lon> - (<true azimuth>°)", then " - (default)".
    static QString gridEntryText(const GridData& grid);
    // "<name> - Origin: <lat> <lon> [unsaved]": a grid made here and not stored yet.
    static QString newGridEntryText(const GridData& grid);

public slots:
    void calculateOffsets();
    void autoRenameStations();
    void addGridsToCombo(const QString& projectPath, const QString& gridId);
    void addGridClicked();
    // Save: grid store, then grid reference, number fields and station values, then close.
    void accept() override;
    // Cancel: the pending grids and station values are dropped; nothing is written.
    void reject() override;

signals:
    void requestOpenGridSettings();

private:
    QModelIndex recCell(int column) const;
    QVariant recData(int column, int role = Qt::DisplayRole) const;
    QString projectPath() const;
    // The source cell of a channel column in the station table's row `row` under the recording.
    QModelIndex chanSourceCell(int row, int column) const;
    int channelRowCount() const;
    bool channelOn(int row) const;
    QPushButton* saveButton() const;
    void setAddButtonForCreation(bool creation);
    // Lists the store's grids; a moved grid pending here shows its new origin and " [unsaved]".
    void listStoredGrids(const QVector<GridData>& grids);
    void hideStationOffsetColumn();
    void showStationColumns();
    void storePendingGrid();
    void clearPendingGrids();

    std::unique_ptr<Ui::StationCalculator> form;
    QAbstractItemModel* model = nullptr;
    QPersistentModelIndex recIndex;
    ChannelsCustomProxy* stationTable = nullptr;
    QDataWidgetMapper* mapper = nullptr;
    bool newGridCreated = false;
    GridData newGrid;
    bool gridUpdated = false;
    GridData updatedGrid;
    LayoutMode layoutMode = LayoutProjectLibrary;
};
