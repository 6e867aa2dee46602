#pragma once

#include "common/SaveJsonCode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <map>
#include <memory>

class RecordingDataItem;
class RecordingTreeItem;

// The project's recording library: one top-level row per recording, its channels below it.
// Besides the rows' own values it serves a channel's loaded reader (MT, on first request),
// the cached decimation check of a recording and the number of its attached files.
class RecordingModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit RecordingModel(QObject* parent = nullptr);
    ~RecordingModel() override;

    RecordingTreeItem* getParentItem(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Removes one top-level recording and hands its folder to the thread pool for deletion; the
    // row comes back, with recordingRestored and folderNotRemoved, when the folder stays. A
    // folder that may not be deleted keeps its row (false).
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // The first top-level row whose unique ID is `id`, at `column`.
    QModelIndex recIndex(const QString& id, int column = 0) const;
    bool insertRec(RecordingDataItem* item);
    int getAzimuthCol(QString tag);
    // A SaveJsonCode for the recording of `index` (a recording or one of its channels).
    int save(QModelIndex index);
    // The stored values of a recording row and of its channel rows (in row order).
    using RowSnapshot = QVector<QHash<int, QVariant>>;
    RowSnapshot snapshotRow(int row) const;
    // Puts the values back and announces the change; a snapshot whose channel count no longer
    // matches restores the recording row only.
    void restoreRow(int row, const RowSnapshot& snapshot);
    bool verifyDecimationScheme(const QModelIndex& recIdx) const;
    // Why the channel's reader could not be loaded; empty when it loaded or was never asked.
    QString channelLoadError(const QModelIndex& channelIndex) const;

public slots:
    // Writes the row's edits into the recording's own metadata copy and reloads the row. A
    // reload that would change the recording's channels is refused: the row, its channels and
    // the metadata copy stay as they were. What the user must know is told by reloadWarning.
    bool updateRec(const QString& recID);
    // Takes ownership of every item; nulls are skipped and only the first item of an ID is kept.
    bool insertRecs(QList<RecordingDataItem*> items);

signals:
    void itemVisibleChanged(QString uuid, bool visible);
    // The folder of a recording the user removed is still there, and its row is in the library.
    void folderNotRemoved(QString recID, QString folder, QString reason);
    // The row of a recording whose folder stayed is back in the library (before folderNotRemoved).
    void recordingRestored(QString recID);
    // For the warnings of the import that asked for updateRec: `kind` is a
    // RecordingLoader::ImportWarning, `entry` the recording's folder and what happened.
    void reloadWarning(int kind, QString entry);

private:
    // Refills the row and its channels from `io`. Channel rows stay (their addresses too) when the
    // channels are the same; a row without channels takes the new ones. Any other change of the
    // channels leaves the row untouched and gives the reason; empty when the row was refilled.
    QString reloadRecording(const QModelIndex& recIdx, RecordingDataItem* item, class RecDataItemIO& io);
    void forgetChannelFailures(const RecordingTreeItem* recording);

    std::unique_ptr<RecordingDataItem> m_root;
    mutable QHash<const RecordingTreeItem*, QString> m_loadFailures;

    void folderRemovalFinished(const QString& folder, const QString& problem);
    // Rows removed from the library whose folders are being deleted, by folder.
    std::map<QString, std::unique_ptr<RecordingTreeItem>> m_removing;
};
