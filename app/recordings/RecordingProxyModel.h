#pragma once

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "vtlib/base/ChannelType.h"

#include <QMap>
#include <QSortFilterProxyModel>

class RecordingFilterLayer;
class RecordingModel;

// The sorted and filtered view of the recording library. A recording is shown when every
// installed layer accepts it (or its "always shown" column is set); its channels follow it and
// keep their order. The project's proxy writes each recording's result into the source's
// visibility column so the map and timeline hide the same recordings.
class RecordingProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecordingProxyModel(QObject* parent = nullptr);

    // Installs the layer under its use type, replacing (not deleting) the one installed there.
    void setFilter(RecordingFilterLayer* layer);

    QModelIndex recIndex(const QString& id, int column = 0) const;
    // The channel of `tag` under the recording of recIdx (any column of it); invalid when the
    // recording's channel map lacks the tag.
    QModelIndex chanIndex(const QModelIndex& recIdx, const QString& tag, ChannelDataCols::Column column) const;
    QVariant chanData(const QModelIndex& recIdx, const QString& tag, ChannelDataCols::Column column) const;
    // Switched-on channels of the map, of every type when type is -1.
    int getNumChannelsEnabled(const QModelIndex& recIdx, ChannelType type) const;
    int save(QModelIndex index);
    int getAzimuthCol(QString tag);
    QModelIndex getRecordingLevelIndex(int sourceRow, RecordingDataCol::Column column,
                                       const QModelIndex& sourceParent) const;

    RecordingModel* recordingModel() const;
    // True while setFilter re-applies the filter (until just before filterEnd).
    bool isFiltering() const { return m_filtering; }

    // Installed layers by use type, ascending; not owned.
    QMap<int, RecordingFilterLayer*> filterLayers;
    // Whether filtering writes the source's visibility column; secondary proxies turn it off.
    bool updateVisibility = true;

signals:
    void filterEnd();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool m_filtering = false;
    // Row of the tag's channel under the recording (column 0 of recIdx's row); -1 when absent.
    int channelRow(const QModelIndex& recIdx, const QString& tag) const;
};
