#include "recordings/RecordingModel.h"

#include <algorithm>

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingDeletionCost.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/RemovingFolderWorker.h"
#include "recordings/VtChannelLoader.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/recording/RDK712DecTSReader.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/VtChannel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <exception>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

constexpr int RecordingColumns = 127;

RecordingType recordingTypeOf(const QVariant& v) {
    if (v.userType() == qMetaTypeId<RecordingType>())
        return v.value<RecordingType>();
    bool ok = false;
    const int t = v.toInt(&ok);
    return ok ? static_cast<RecordingType>(t) : REC_TYPE_MT;
}

bool hasChannelObject(const QVariant& v) {
    return v.isValid() && v.userType() == qMetaTypeId<std::shared_ptr<VtChannel>>() &&
           v.value<std::shared_ptr<VtChannel>>() != nullptr;
}

// The same channels in the same order: what a recording keeps when it has only grown.
bool sameChannels(const RecordingTreeItem& a, const RecordingTreeItem& b) {
    if (a.childCount() != b.childCount())
        return false;
    for (int i = 0; i < a.childCount(); ++i)
        if (a.child(i)->data(CC::ChanTag, Qt::DisplayRole) != b.child(i)->data(CC::ChanTag, Qt::DisplayRole))
            return false;
    return true;
}

QString channelTags(const RecordingTreeItem& recording) {
    QStringList tags;
    for (int i = 0; i < recording.childCount(); ++i)
        tags << recording.child(i)->data(CC::ChanTag, Qt::DisplayRole).toString();
    return tags.isEmpty() ? QStringLiteral("none") : tags.join(QStringLiteral(", "));
}

} // namespace

RecordingModel::RecordingModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<MtRecordingDataItem>(RootItem, nullptr)) {}

RecordingModel::~RecordingModel() = default;

RecordingTreeItem* RecordingModel::getParentItem(const QModelIndex& index) const {
    if (index.isValid())
        return static_cast<RecordingTreeItem*>(index.internalPointer());
    return m_root.get();
}

QModelIndex RecordingModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    RecordingTreeItem* child = getParentItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex RecordingModel::parent(const QModelIndex& index) const {
    if (!index.isValid())
        return QModelIndex();
    RecordingTreeItem* parentItem = getParentItem(index)->parent();
    if (!parentItem || parentItem == m_root.get())
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

// Only the first column holds children, as tree views and proxies expect.
int RecordingModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return getParentItem(parent)->childCount();
}

int RecordingModel::columnCount(const QModelIndex& parent) const {
    return getParentItem(parent)->columnCount();
}

bool RecordingModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant RecordingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    RecordingTreeItem* item = getParentItem(index);
    const int column = index.column();
    const int itemRole = role == Qt::EditRole ? Qt::DisplayRole : role;

    if (item->itemType() == ChannelItem && column == CC::ChanReader && item->parent()) {
        const QModelIndex recIdx = index.parent();
        const bool mt = recordingTypeOf(item->parent()->data(RC::RecordingTypeCol, Qt::DisplayRole)) == REC_TYPE_MT;
        const bool on = item->data(CC::ChanOn, Qt::DisplayRole).toBool();
        if (mt && on && !hasChannelObject(item->data(column, itemRole)) && !m_loadFailures.contains(item)) {
            // Views and proxies call data() while painting: a damaged channel must not throw
            // through Qt, nor be retried (and reported) on every repaint.
            try {
                VtChannelLoader loader(recIdx, index);
                item->setData(column, QVariant::fromValue(loader.channel()));
            } catch (const std::exception& e) {
                const QString why = QString::fromLocal8Bit(e.what());
                m_loadFailures.insert(item, why);
                qWarning() << "could not load the channel" << item->data(CC::ChanTag, Qt::DisplayRole).toString()
                           << "of" << item->parent()->data(RC::UniqueID, Qt::DisplayRole).toString() << ":" << why;
                return QVariant();
            }
        }
    } else if (item->itemType() == RecordingItem && column == RC::DecimationSchemeVerified) {
        if (item->data(column, Qt::DisplayRole).isNull())
            item->setData(column, verifyDecimationScheme(index));
    } else if (item->itemType() == RecordingItem && column == RC::AttachmentCount) {
        const QDir dir(item->data(RC::FilePath, Qt::DisplayRole).toString() + QDir::separator() +
                       QStringLiteral("attachments"));
        if (item->data(RC::FilePath, Qt::DisplayRole).toString().isEmpty() || !dir.exists())
            return 0;
        return static_cast<int>(
            dir.entryList({QStringLiteral("*")}, QDir::Files | QDir::Readable, QDir::Unsorted).size());
    }
    return item->data(column, itemRole);
}

bool RecordingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::UserRole + 1))
        return false;
    RecordingTreeItem* item = getParentItem(index);
    if (role == Qt::EditRole) {
        item->setData(index.column(), value);
        if (item->itemType() == RecordingItem)
            emit dataChanged(index, index, {Qt::EditRole});
        return true;
    }
    if (item->data(RC::Visible, Qt::DisplayRole) == value)
        return true;
    item->setData(index.column(), value);
    if (item->itemType() == RecordingItem)
        emit itemVisibleChanged(item->data(RC::UniqueID, Qt::DisplayRole).toString(), value.toBool());
    return true;
}

QVariant RecordingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_root->headerData(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordingModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordingModel::removeRows(int row, int count, const QModelIndex&) {
    if (row < 0 || row >= m_root->childCount())
        return false;
    if (count != 1)
        qWarning() << count << "recordings attempted to be deleted; only the first will be deleted";
    const QString folder = index(row, RC::FilePath).data(Qt::DisplayRole).toString();
    const QString id = index(row, RC::UniqueID).data(Qt::DisplayRole).toString();
    // A folder the worker would refuse stays, and so does its row.
    const QString refusal = RemovingFolderWorker::refusalReason(folder);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "The folder" << folder << "of" << id << "is not removed:" << refusal;
        emit folderNotRemoved(id, folder, refusal);
        return false;
    }
    // The row is always a recording: announcing it under another parent would desynchronise views.
    beginRemoveRows(QModelIndex(), row, row);
    forgetChannelFailures(m_root->child(row));
    // Kept until the folder is gone: a folder that stays brings its row back.
    m_removing[folder].reset(m_root->takeChild(row));
    endRemoveRows();
    // The worker checks the path again itself and refuses anything but a recording folder of a project.
    auto* worker = new RemovingFolderWorker(QDir(folder));
    connect(worker, &RemovingFolderWorker::finished, this, &RecordingModel::folderRemovalFinished,
            Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(worker, 0);
    return true;
}

void RecordingModel::folderRemovalFinished(const QString& folder, const QString& problem) {
    const auto found = m_removing.find(folder);
    if (found == m_removing.end())
        return;
    std::unique_ptr<RecordingTreeItem> item = std::move(found->second);
    m_removing.erase(found);
    if (problem.isEmpty() || !item)
        return;
    const QString id = item->data(RC::UniqueID, Qt::DisplayRole).toString();
    insertRecs({static_cast<RecordingDataItem*>(item.release())});
    emit recordingRestored(id);
    emit folderNotRemoved(id, folder, problem);
}

QModelIndex RecordingModel::recIndex(const QString& id, int column) const {
    for (int r = 0; r < m_root->childCount(); ++r)
        if (m_root->child(r)->data(RC::UniqueID, Qt::UserRole).toString() == id)
            return index(r, column);
    return QModelIndex();
}

bool RecordingModel::insertRec(RecordingDataItem* item) {
    return insertRecs({item});
}

bool RecordingModel::insertRecs(QList<RecordingDataItem*> items) {
    QList<RecordingDataItem*> kept;
    QSet<QString> ids;
    // The same pointer twice in one list is one item, kept or deleted once: a deleted one is
    // never read again.
    QSet<RecordingDataItem*> seen;
    for (RecordingDataItem* item : items) {
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        const QString id = item->data(RC::UniqueID, Qt::DisplayRole).toString();
        if (ids.contains(id) || recIndex(id).isValid()) {
            delete item;
            continue;
        }
        ids.insert(id);
        kept.append(item);
    }
    if (kept.isEmpty())
        return false;
    const int first = m_root->childCount();
    beginInsertRows(QModelIndex(), first, first + kept.size() - 1);
    for (RecordingDataItem* item : kept)
        m_root->appendChild(item);
    endInsertRows();
    return true;
}

int RecordingModel::getAzimuthCol(QString tag) {
    if (tag.startsWith(QLatin1Char('E')))
        return RC::E1Azimuth;
    if (tag == QLatin1String("H1"))
        return RC::H1Azimuth;
    if (tag == QLatin1String("H4"))
        return RC::H4Azimuth;
    qWarning() << "unsupported azimth column requested" << tag;
    return RC::E1Azimuth;
}

int RecordingModel::save(QModelIndex index) {
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return SAVE_JSON_INVALID_INDEX;
    // A channel cell saves its recording.
    QModelIndex rec = index;
    while (rec.parent().isValid())
        rec = rec.parent();
    if (rec.model() != this)
        return SAVE_JSON_INVALID_INDEX;
    const QModelIndex recRow = this->index(rec.row(), 0);
    if (!recRow.isValid())
        return SAVE_JSON_INVALID_INDEX;
    if (!recRow.siblingAtColumn(RC::Writable).data(Qt::DisplayRole).toBool()) {
        qWarning() << "could not save-to-file updates for the read-only recording" << recRow.data().toString();
        return SAVE_JSON_READ_ONLY;
    }
    const QString folder = recRow.siblingAtColumn(RC::FilePath).data(Qt::DisplayRole).toString();
    RecDataItemIO io(folder, false);
    return io.saveData(static_cast<RecordingDataItem*>(m_root->child(rec.row())));
}

RecordingModel::RowSnapshot RecordingModel::snapshotRow(int row) const {
    RowSnapshot snapshot;
    const RecordingTreeItem* rec = m_root->child(row);
    if (!rec)
        return snapshot;
    snapshot << rec->storedValues();
    for (int i = 0; i < rec->childCount(); ++i)
        snapshot << rec->child(i)->storedValues();
    return snapshot;
}

void RecordingModel::restoreRow(int row, const RowSnapshot& snapshot) {
    RecordingTreeItem* rec = m_root->child(row);
    if (!rec || snapshot.isEmpty())
        return;
    rec->replaceStoredValues(snapshot.front());
    const QModelIndex recIdx = index(row, 0);
    if (snapshot.size() == rec->childCount() + 1) {
        for (int i = 0; i < rec->childCount(); ++i)
            rec->child(i)->replaceStoredValues(snapshot.at(i + 1));
        if (rec->childCount() > 0)
            emit dataChanged(index(0, 0, recIdx), index(rec->childCount() - 1,
                                                        std::min(columnCount(recIdx), rec->child(0)->columnCount()) - 1, recIdx));
    }
    emit dataChanged(recIdx, index(row, columnCount() - 1));
}

bool RecordingModel::verifyDecimationScheme(const QModelIndex& recIdx) const {
    const QVector<std::string> extensions =
        recIdx.siblingAtColumn(RC::TimeSeriesExtensions).data(Qt::DisplayRole).value<QVector<std::string>>();
    const ChannelMap map = recIdx.siblingAtColumn(RC::ChannelMapCol).data(Qt::DisplayRole).value<ChannelMap>();
    const std::vector<std::string> tags = map.getChannelTagList();
    const QModelIndex rec0 = recIdx.siblingAtColumn(0);
    for (int i = 0; i < static_cast<int>(tags.size()); ++i) {
        if (!index(i, CC::ChanOn, rec0).data(Qt::DisplayRole).toBool())
            continue;
        for (const std::string& extension : extensions) {
            const QVariant v = data(index(i, CC::ChanReader, rec0), Qt::DisplayRole);
            if (!hasChannelObject(v)) {
                qWarning() << "could not load channel data for the channel"
                           << index(i, CC::ChanTag, rec0).data(Qt::DisplayRole).toString();
                return false;
            }
            const std::shared_ptr<VtChannel> channel = v.value<std::shared_ptr<VtChannel>>();
            const std::string prefix = RDK712RawTSReader::getTSFullPath(
                channel->getPath(), channel->getInstrumentID(), static_cast<unsigned>(channel->getChannelNumber()),
                channel->getStartTime());
            const std::string file = RDK712DecTSReader::getTsFileName(prefix, 1, extension);
            if (!QFileInfo::exists(QString::fromStdString(file))) {
                qWarning() << "The expected file extension" << QString::fromStdString(extension)
                           << "does not exist in channel" << QString::fromStdString(tags[static_cast<size_t>(i)]);
                return false;
            }
        }
    }
    return true;
}

QString RecordingModel::channelLoadError(const QModelIndex& channelIndex) const {
    return m_loadFailures.value(getParentItem(channelIndex));
}

void RecordingModel::forgetChannelFailures(const RecordingTreeItem* recording) {
    if (!recording)
        return;
    for (int i = 0; i < recording->childCount(); ++i)
        m_loadFailures.remove(recording->child(i));
}

QString RecordingModel::reloadRecording(const QModelIndex& recIdx, RecordingDataItem* item,
                                        RecDataItemIO& io) {
    const QModelIndex rec0 = recIdx.siblingAtColumn(0);
    // Read into a copy of the row first, on top of the row's values as a load into the row would
    // be: it tells whether the channels stayed, and counts them before their insertion is announced.
    std::unique_ptr<RecordingDataItem> scratch(
        RecordingLoader::createItem(recordingTypeOf(item->data(RC::RecordingTypeCol, Qt::DisplayRole))));
    if (!scratch)
        scratch = std::make_unique<MtRecordingDataItem>();
    scratch->replaceStoredValues(item->storedValues());
    io.loadRecordingData(scratch.get());
    const int newCount = scratch->childCount();
    // A refused map leaves the row's old map in the copy: its channels would only seem to stay.
    if (item->childCount() > 0 && !io.channelMapRefusal().isEmpty())
        return io.channelMapRefusal();

    // Processed sites and their open editors hold channel rows by address: a recording that only
    // grew keeps its rows, refilled with the new values.
    if (sameChannels(*item, *scratch)) {
        forgetChannelFailures(item);
        item->replaceStoredValues(scratch->storedValues());
        for (int i = 0; i < newCount; ++i)
            item->child(i)->replaceStoredValues(scratch->child(i)->storedValues());
        if (newCount > 0) {
            const int lastColumn = std::min(columnCount(rec0), item->child(0)->columnCount()) - 1;
            emit dataChanged(index(0, 0, rec0), index(newCount - 1, lastColumn, rec0));
        }
        emit dataChanged(rec0, recIdx.siblingAtColumn(RecordingColumns - 1));
        return QString();
    }
    // A receiver keeps its channels while it records: other channels come from rebuilt or damaged
    // metadata, and the sites built on the rows would be left holding rows that are gone.
    if (item->childCount() > 0)
        return tr("its channels would change from %1 to %2").arg(channelTags(*item), channelTags(*scratch));
    scratch.reset();

    // No site holds a channel of a row without channels.
    if (newCount > 0)
        beginInsertRows(rec0, 0, newCount - 1);
    io.loadRecordingData(item);
    if (newCount > 0)
        endInsertRows();
    emit dataChanged(rec0, recIdx.siblingAtColumn(RecordingColumns - 1));
    return QString();
}

bool RecordingModel::updateRec(const QString& recID) {
    const QModelIndex recIdx = recIndex(recID, 0);
    if (!recIdx.isValid())
        return false;
    auto* item = static_cast<RecordingDataItem*>(getParentItem(recIdx));
    const QString folder = QFileInfo(item->data(RC::FilePath, Qt::DisplayRole).toString()).absoluteFilePath();
    const QString own = folder + QLatin1Char('/') + QLatin1String(RecDataIO::OwnFileName);
    const QString entry = QDir::toNativeSeparators(folder) + QStringLiteral(": ");
    // The advice is to delete the recording and import it again: the entry says what that costs.
    const QString cost = RecordingDeletionCost::of(item->data(RC::RecordingTypeCol, Qt::DisplayRole).toInt());
    const auto notReloaded = [&](const QString& why) {
        qWarning().noquote() << "the recording" << recID << "was not read again:" << why;
        emit reloadWarning(RecordingLoader::NotReloaded, entry + why + QStringLiteral("\n      ") + cost);
        return false;
    };

    if (!item->data(RC::Writable, Qt::DisplayRole).toBool()) {
        // A copy this program cannot write (a newer format) is neither deleted nor replaced.
        qWarning() << "the recording" << recID << "is read-only; its metadata was reloaded, not saved";
        RecDataItemIO io(folder, true);
        const QString refusal = reloadRecording(recIdx, item, io);
        if (!refusal.isEmpty())
            notReloaded(refusal);
        return false;
    }

    // The own copy is moved aside, not deleted, so a failed save cannot lose the user's edits. A
    // damaged copy was never read into the row: the edits it may hold are kept under a name of
    // its own, which no later update removes.
    const bool hadOwn = QFile::exists(own);
    const bool damaged = hadOwn && RecDataIO(folder, true).hasDamagedOwnCopy();
    const QString aside =
        damaged ? VeltropUtil::freePath(own + QStringLiteral(".damaged")) : own + QStringLiteral(".orvbak");
    if (hadOwn) {
        if (!damaged)
            QFile::remove(aside);
        if (!QFile::rename(own, aside))
            return notReloaded(tr("its metadata copy %1 could not be moved aside")
                                   .arg(QLatin1String(RecDataIO::OwnFileName)));
    }
    auto restore = [&]() {
        // Reading the folder for writing and the save may have made a copy where there was none;
        // left behind, it would give the recording the refused metadata at the next opening.
        QFile::remove(own);
        if (!hadOwn)
            return;
        if (!QFile::rename(aside, own))
            qWarning() << "could not restore the metadata copy of" << recID << "from" << aside;
    };

    bool settled = false;
    QString mapRefusal;
    try {
        // Read-write: the reloaded row stays writable.
        RecDataItemIO io(folder, false);
        const SaveJsonCode code = io.saveData(item);
        if (code != SAVE_JSON_SUCCESS) {
            restore();
            return notReloaded(VeltropUtil::getErrMsgFromCode(code));
        }
        const QString refusal = reloadRecording(recIdx, item, io);
        settled = true;
        if (!refusal.isEmpty()) {
            restore();
            return notReloaded(refusal);
        }
        mapRefusal = io.channelMapRefusal();
    } catch (...) {
        if (!settled)
            restore();
        throw;
    }
    // A row that had no channels took the grown metadata: a map still refused is told as at import.
    if (!mapRefusal.isEmpty())
        emit reloadWarning(RecordingLoader::RefusedChannelMap, entry + mapRefusal);
    if (!damaged) {
        QFile::remove(aside);
        return true;
    }
    qWarning().noquote() << "the damaged metadata copy of" << recID << "was replaced and is kept as" << aside;
    emit reloadWarning(RecordingLoader::DamagedCopyReplaced,
                       entry + tr("the damaged copy is kept as %1").arg(QFileInfo(aside).fileName()));
    return true;
}
