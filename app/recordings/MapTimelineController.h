#pragma once

#include "maps/MapItemProperties.h"
#include "recordings/TimelineItemProperties.h"

#include <QBrush>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QVector>

class Map;
class RecordingProxyModel;
class Timeline;

// Feeds the recording library's map and timeline from the recording proxy and keeps them in
// step: one bar per recording, map items per recording (per enabled TDEM sensor or CSAMT
// dipole), mirrored selection, hovering and visibility, and delete requests passed on.
class MapTimelineController : public QObject {
    Q_OBJECT
public:
    // Library: follows the filter's visibility changes; Selector: the choosers' own views.
    enum Mode { Library = 0, Selector = 1 };

    MapTimelineController(Map* map, Timeline* timeline, RecordingProxyModel* model, Mode mode, QObject* parent);

    int getNumSelected() const;
    void refreshTimelineMetadata(const QString& id);
    void blockSignals(bool block);
    void populateItemPropertiesList();
    void populateItemPropertiesList(const QModelIndex& parent, int first, int last);
    QList<MapItemProperties> populateMapItemProp(int row);
    TimelineItemProperties populateTimelimeItemProp(int row) const;
    QBrush getBrush(int row) const;

signals:
    void itemSelected(QPersistentModelIndex source_idx);
    void itemsSelected(QList<QPersistentModelIndex> recIndices);
    void deleteRequested(QList<QPersistentModelIndex> recIndices);
    void selectionCleared();
    void showReceiverIcon();

public slots:
    void selectItem(QString uuid);
    void hoverItem(QString uuid);
    void clearSelection();
    void clearAndSelect(QString uuid);
    void reconstructMap();
    void recsInserted(QModelIndex parent, int start, int last);
    void rowsRemoved(QModelIndex parent, int start, int last);
    void recUpdated(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles);
    void itemVisibilityChanged(QString uuid, bool visible);

private:
    void rebuildAll();
    // Refreshes one recording's map items and bar in place.
    void updateRow(int row);
    // Channel rows inserted or removed under a recording: a change of that recording.
    void channelsReplaced(int row);
    void connectViews();
    void connectProjectWindow(QObject* parent);
    QString idOf(const QModelIndex& sourceIndex) const;

    // A filter pass removes and inserts rows range by range; one rebuild follows at its end.
    bool m_rebuildPending = false;
    Map* m_map;
    Timeline* m_timeline;
    RecordingProxyModel* m_model;
    Mode m_mode;
};
