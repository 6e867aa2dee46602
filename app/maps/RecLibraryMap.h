#pragma once

#include "maps/Map.h"

#include <QPointer>
#include <QStringList>

class QAbstractItemModel;

// The map of the recording library: all records of a recording under its id (a CSAMT recording
// one dipole per channel position), drops of recording folders and calibration files, the Delete
// key, the group entries of the item menu and receiver icons of CSAMT recordings.
class RecLibraryMap : public Map {
    Q_OBJECT
public:
    // Columns of the groups model (the recording library's group layers).
    static constexpr int GROUP_NAME_COLUMN = 0;
    static constexpr int GROUP_CRITERION_COLUMN = 3;
    static constexpr int GROUP_PLACEHOLDER_COLUMN = 5;
    static const QColor RX_ICON_COLOUR;

    explicit RecLibraryMap(QWidget* parent = nullptr);

    // The recording library's groups, one row per group layer; not owned.
    void setGroupModel(QAbstractItemModel* model) { groupModel = model; }
    QAbstractItemModel* getGroupModel() const { return groupModel; }

    QList<QPersistentModelIndex> getSelectedIndices() const;
    QStringList getSelectedItemsByID();

    const QHash<QString, VtMapItem*>& getRxItems() const { return rxItems; }
    const QHash<QString, QList<VtLineItem*>>& getRxLines() const { return rxLines; }

public slots:
    QList<QString> addRxMapItem();
    QList<QString> removeRxMapItem(QList<QString> uuids);
    void updateCsamtSiteLines();

signals:
    void calibrationFilesDropped(QStringList files);
    void addRecordings(QStringList folders);
    void setCsamtSites(QList<QString> uuids);

protected:
    QList<VtMapItem*> createItem(QList<MapItemProperties>& records) override;
    void keyPressEvent(QKeyEvent* event) override;
    void populateContextMenuGroupsDisplay(QMenu& menu) override;
    void dropEvent(QDropEvent* event) override;

private:
    static bool isCsamtChannelItem(const VtMapItem* item);
    static QGeoCoordinate recordingLocation(const VtMapItem* item);
    void addGroupActions(QMenu* groups, const QStringList& ids);
    void addReceiverIconAction(QMenu& menu);
    void removeRxItem(const QString& id);
    void drawRxLines(const QString& id);

    QPointer<QAbstractItemModel> groupModel;
};
