#pragma once

#include "recordings/CommitResult.h"
#include "recordings/EditMode.h"

#include "common/RecordingType.h"

#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSortFilterProxyModel>

class RecordingModel;
class RecordingProxyModel;
class SensorModel;

// The table of the multi-recording editor: one row per chosen recording, showing either
// recording columns or the columns of one chosen channel in the recording's row. Edits wait as
// pending values keyed by the recording model's cell (so they survive mode, channel and type
// changes) and are shown bold blue until commitChanges writes and saves them.
class MultiRecEditorProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    MultiRecEditorProxyModel(RecordingProxyModel* source, QSet<QString> recordingIds, QObject* parent = nullptr);
    ~MultiRecEditorProxyModel() override;

    void filterColsByRecType(RecordingType type);
    void setMode(EditMode mode);
    void setChannel(QString tag);
    EditMode mode() const { return m_mode; }
    QString channel() const { return m_channel; }
    bool channelEditing() const { return m_channelEditing; }

    // The recording model's cell under an index of this model; invalid for a foreign index.
    QModelIndex getBaseIdx(const QModelIndex& index) const;
    bool hasPendingChanges() const { return !m_pending.isEmpty(); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    CommitResult commitChanges();
    void resetChanges();

signals:
    void unsavedChanges(bool changesPresent);

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    struct ChannelCell {
        QModelIndex source; // cell of the channel row in the recording proxy; invalid when absent
        bool on = false;
    };
    // The chosen channel's cell under a recording row of this model, at the row's column.
    ChannelCell channelCell(const QModelIndex& index) const;
    // The source cell that a recording-row index of this model answers for.
    QModelIndex targetOf(const QModelIndex& index, ChannelCell* cell = nullptr) const;
    QModelIndex baseOfSource(const QModelIndex& sourceIndex) const;
    const QList<int>& currentColumns() const;
    QString sensorName(const QVariant& type) const;

    EditMode m_mode = EditRecordingInfo;
    QString m_channel;
    QList<int> m_recCols;
    QList<int> m_elecCols;
    QList<int> m_magCols;
    bool m_channelEditing = true;
    QMap<QPersistentModelIndex, QVariant> m_pending;
    QSet<QString> m_ids;
    SensorModel* m_sensors;
};
