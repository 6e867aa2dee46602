/*
 * Keeps one stack-mask file's tree in memory and shows it as a two-level Qt item model: workbench
 * rows under the root, and under each workbench one row per stack, whose acceptance is a flag in
 * that workbench. Each workbench has its own QUndoStack in one QUndoGroup, found by workbench id,
 * and the current workbench's stack is the active one, so undo and redo act on it. The current
 * workbench of this model's key is kept in the root's currentMap under m_key, and each workbench's
 * current stack is kept in its own currentMap. save re-reads the file and merges this key's
 * workbenches into what is on disk, leaving the in-memory tree unchanged.
 */
#include "csamt/StackRejectionModel.h"

#include "common/ItemStatus.h"
#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "csamt/StackRejectionCommand.h"
#include "vtlib/base/VtException.h"
#include "vtlib/results/StackMaskFileHandler.h"
#include "vtlib/results/StackMaskNode.h"
#include "vtlib/results/StackMaskWorkbench.h"

#include <QColor>
#include <QFileInfo>
#include <QSet>
#include <QUndoGroup>
#include <QUndoStack>
#include <QtDebug>

#include <exception>
#include <map>

namespace {
// Background of the text, accepted and label columns of a stack row, chosen by its flag.
const QColor kAcceptedColour(173, 235, 173);
const QColor kRejectedColour(235, 173, 173);

// An ItemStatus from whatever a caller passes; values that are no status give unapproved.
quint8 statusFromVariant(const QVariant& value) {
    // An ItemStatus variant is taken as is; anything else must convert to an integer from
    // ITEM_UNAPPROVED to ITEM_REJECTED, so an integer above ITEM_REJECTED or a non-numeric string
    // gives ITEM_UNAPPROVED.
    if (value.userType() == qMetaTypeId<ItemStatus>())
        return value.value<ItemStatus>();
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < ITEM_UNAPPROVED || number > ITEM_REJECTED)
        return ITEM_UNAPPROVED;
    return quint8(number);
}
} // namespace

StackRejectionModel::StackRejectionModel(QString maskFilePath, QVector<float> frequencies,
                                         QVector<float> sampleRates, QVector<unsigned int> startTimes,
                                         QString key, QObject* parent)
    : StackedWorkbenchModel(parent), m_frequencies(std::move(frequencies)), m_sampleRates(std::move(sampleRates)),
      m_startTimes(std::move(startTimes)), m_maskFilePath(std::move(maskFilePath)),
      m_undoGroup(new QUndoGroup(this)), m_key(key.toUtf8().toStdString()) {
    // The limit counts UTF-8 bytes, so a key of non-ASCII characters reaches it with fewer
    // characters; the model still opens and only warns.
    if (int(m_key.size()) > MAX_KEY_BYTES)
        qWarning().noquote() << QStringLiteral("Stack-mask key \"%1\" is longer than %2 bytes: its workbenches "
                                               "cannot be stored under it in %3.")
                                    .arg(key)
                                    .arg(MAX_KEY_BYTES)
                                    .arg(m_maskFilePath);

    // Exceptions from read leave the constructor; openKeepingLoadError catches them and opens an
    // empty model instead.
    if (QFileInfo::exists(m_maskFilePath)) {
        m_root = StackMaskFileHandler::read(m_maskFilePath.toUtf8().toStdString());
        // One undo stack per loaded workbench, so the stack at position n serves the workbench
        // with id n as long as the file's ids are its positions, as treeToSave writes them.
        for (size_t i = 0; i < m_root->children.size(); ++i)
            appendUndoStack();
        // A file cut short before its first workbench still gets the shared "Unedited".
        if (!m_root->children.empty()) {
            // A key new to the file gets entry 0 from currentIdEntry and so starts on the shared
            // row; an id with no undo stack leaves the group unchanged.
            activateUndoStack(unsigned(currentIdEntry()));
            return;
        }
        // The current entries of every key are dropped, since none can point at a workbench, and
        // startFresh then sets this key's entry to 0.
        m_root->currentMap.clear();
    } else {
        m_root = std::make_shared<StackMaskNode>(StackMaskNode::Root);
    }
    startFresh(key);
}

// Builds no tree at all; only openKeepingLoadError uses it, and it gives the model its root and
// its "Unedited" workbench straight after.
StackRejectionModel::StackRejectionModel(KeepLoadError, QString maskFilePath, QVector<float> frequencies,
                                         QVector<float> sampleRates, QVector<unsigned int> startTimes,
                                         QString key, QObject* parent)
    : StackedWorkbenchModel(parent), m_frequencies(std::move(frequencies)), m_sampleRates(std::move(sampleRates)),
      m_startTimes(std::move(startTimes)), m_maskFilePath(std::move(maskFilePath)),
      m_undoGroup(new QUndoGroup(this)), m_key(key.toUtf8().toStdString()) {}

// Expects a root without workbenches: the new "Unedited" row lands at row 0, its history is the
// first in m_undoStacks, and that history is made active.
void StackRejectionModel::startFresh(const QString& key) {
    createWorkbench(tr("Unedited"), key);
    m_root->currentMap[m_key] = 0;
    activateUndoStack(0);
}

// Returns a usable model even when the file fails to load: the error text is kept in m_loadError
// and the model starts with only "Unedited".
StackRejectionModel* StackRejectionModel::openKeepingLoadError(QString maskFilePath, QVector<float> frequencies,
                                                               QVector<float> sampleRates,
                                                               QVector<unsigned int> startTimes, QString key,
                                                               QObject* parent) {
    QString error;
    try {
        return new StackRejectionModel(maskFilePath, frequencies, sampleRates, startTimes, key, parent);
    } catch (const VtException& e) {
        qWarning() << "load failed with exception:" << e.what();
        // VT_INVALID_DATA_FILE gets its own wording; every other VtException is reported as a read
        // error.
        if (e.type == VT_INVALID_DATA_FILE)
            error = tr("Mask file not supported: ") + QString::fromStdString(e.message);
        else // a file that cannot be opened is as unread as a damaged one: report it too
            error = tr("Mask File Read Error: ") + QString::fromStdString(e.message);
    } catch (const std::exception&) {
        qWarning() << "load failed with unknown exception";
        error = tr("Unknown system error when reading mask file");
    }
    // The arguments can be moved only here, because the attempt above took copies of them.
    auto* model = new StackRejectionModel(KeepLoadError{}, std::move(maskFilePath), std::move(frequencies),
                                          std::move(sampleRates), std::move(startTimes), key, parent);
    model->m_loadError = error;
    model->m_root = std::make_shared<StackMaskNode>(StackMaskNode::Root);
    model->startFresh(key);
    return model;
}

StackRejectionModel::~StackRejectionModel() = default;

// ---- tree model ----

// An index holds its parent node: the root for a workbench row, the workbench for a stack row.
// Stacks are flags in their workbench, not objects of their own.
StackMaskWorkbench* StackRejectionModel::workbenchOf(const QModelIndex& index) const {
    // A top-level index carries the root pointer and its row names the workbench; a stack index
    // carries its workbench directly.
    if (!index.isValid())
        return nullptr;
    if (index.internalPointer() == m_root.get())
        return workbenchAt(index.row());
    return static_cast<StackMaskWorkbench*>(index.internalPointer());
}

bool StackRejectionModel::isStack(const QModelIndex& index) const {
    return index.isValid() && index.internalPointer() != m_root.get();
}

StackMaskWorkbench* StackRejectionModel::workbenchAt(int row) const {
    // Null for a row out of range or for a child that is not a workbench node.
    if (row < 0 || size_t(row) >= m_root->children.size())
        return nullptr;
    auto* node = m_root->children[size_t(row)].get();
    return node && node->kind == StackMaskNode::Workbench ? static_cast<StackMaskWorkbench*>(node) : nullptr;
}

QModelIndex StackRejectionModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // Top-level items carry the root, children carry the workbench that workbenchOf casts back
    // from the internal pointer.
    if (!parent.isValid())
        return createIndex(row, column, m_root.get());
    return createIndex(row, column, workbenchOf(parent));
}

QModelIndex StackRejectionModel::parent(const QModelIndex& index) const {
    if (!isStack(index))
        return QModelIndex();
    // The workbench row is found by a linear search of the root's children; a pointer no longer
    // among them gives no parent.
    const void* owner = index.internalPointer();
    for (size_t row = 0; row < m_root->children.size(); ++row)
        if (m_root->children[row].get() == owner)
            return createIndex(int(row), 0, m_root.get());
    return QModelIndex();
}

int StackRejectionModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as views and proxies of a tree expect.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(m_root->children.size());
    if (isStack(parent))
        return 0;
    const StackMaskWorkbench* wb = workbenchOf(parent);
    // A workbench has one child row per flag, which is one per stack.
    return wb ? int(wb->flags.size()) : 0;
}

int StackRejectionModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant StackRejectionModel::data(const QModelIndex& index, int role) const {
    // Only display, background and user roles are answered; every other role gives an empty
    // QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::UserRole))
        return QVariant();
    const StackMaskWorkbench* wb = workbenchOf(index);
    if (!wb)
        return QVariant();
    // A stack row past the workbench's flags gives nothing rather than reading beyond them.
    if (isStack(index))
        return size_t(index.row()) < wb->flags.size() ? maskData(*wb, index.row(), index.column(), role)
                                                       : QVariant();
    return wbData(*wb, index.column(), role);
}

QVariant StackRejectionModel::wbData(const StackMaskWorkbench& wb, int column, int role) const {
    switch (column) {
    case WbName:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(wb.name);
        if (role == Qt::UserRole)
            return uint(wb.id);
        break;
    case WbStatus:
        // UserRole gives the raw status number; the other roles come from VeltropUtil::statusData.
        if (role == Qt::UserRole)
            return int(wb.status);
        return VeltropUtil::statusData(role, ItemStatus(wb.status));
    case WbKey:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(wb.key);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant StackRejectionModel::maskData(const StackMaskWorkbench& wb, int row, int column, int role) const {
    // Any non-zero flag is accepted; new workbenches and appended stacks start at 1.
    const bool accepted = wb.flags[size_t(row)] != 0;
    const int stacks = int(wb.flags.size());
    if (role == Qt::BackgroundRole) {
        if (column == StackText || column == StackAccepted || column == StackLabel)
            return accepted ? kAcceptedColour : kRejectedColour;
        return QVariant();
    }
    const bool display = role == Qt::DisplayRole;
    switch (column) {
    case StackText:
        // Row 2 of 10 stacks at 64 Hz shows "Stack 3/10 - 64[Hz]"; other roles give the frequency
        // as a float.
        if (display)
            return QStringLiteral("Stack %1/%2 - %3[Hz]").arg(row + 1).arg(stacks).arg(double(frequencyAt(row)));
        return frequencyAt(row);
    case StackAccepted:
        return accepted;
    case StackRow:
        return display ? QVariant(QString::number(row)) : QVariant(row);
    case StackRate: {
        // The sample-rate and start-time lists may be shorter than a workbench's flags; missing
        // entries read as 0.
        const float rate = row < m_sampleRates.size() ? m_sampleRates[row] : 0.0f;
        return display ? QVariant(QString::number(double(rate), 'g', 6)) : QVariant(rate);
    }
    case StackTime: {
        const unsigned int time = row < m_startTimes.size() ? m_startTimes[row] : 0u;
        return display ? QVariant(QString::number(time)) : QVariant(time);
    }
    case StackLabel:
        if (display)
            return QStringLiteral("Stack %1/%2").arg(row + 1).arg(stacks);
        break;
    default:
        break;
    }
    return QVariant();
}

bool StackRejectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    // Roles other than EditRole go to the base class, which stores nothing.
    if (role != Qt::EditRole)
        return QAbstractItemModel::setData(index, value, role);
    StackMaskWorkbench* wb = workbenchOf(index);
    if (!wb)
        return false;
    const bool onWorkbench = !isStack(index);
    const unsigned int current = getCurrentWBID();
    // While the current workbench is "Unedited", only a status edit is taken, on any workbench;
    // key edits and stack toggles are refused even on other workbenches.
    if (current == 0 && index.column() != WbStatus)
        return false;
    switch (index.column()) {
    case WbStatus:
        if (!onWorkbench)
            return false;
        wb->status = statusFromVariant(value);
        // Marks the shared row so that the next save writes this model's row 0 instead of the one
        // on disk.
        if (wb->id == 0)
            m_sharedRowEdited = true;
        return true;
    case WbKey: {
        if (!onWorkbench)
            return false;
        const std::string key = value.toString().toUtf8().toStdString();
        // The limit is in UTF-8 bytes, as in the constructor, but here the key is refused
        // outright.
        if (int(key.size()) > MAX_KEY_BYTES) {
            qWarning().noquote() << QStringLiteral("Workbench key \"%1\" refused: the stack-mask file keeps %2 "
                                                   "bytes of a key.")
                                        .arg(value.toString())
                                        .arg(MAX_KEY_BYTES);
            return false;
        }
        wb->key = key;
        if (wb->id == 0)
            m_sharedRowEdited = true;
        return true;
    }
    case StackAccepted:
        // The toggle goes through the active history; QUndoStack::push runs the command's redo at
        // once, so the change is made and undoable in one step.
        if (onWorkbench || !m_undoGroup->activeStack())
            return false;
        m_undoGroup->activeStack()->push(new StackRejectionCommand(index, value, this));
        return true;
    default:
        return false;
    }
}

// ---- workbenches ----

int32_t& StackRejectionModel::currentIdEntry() const {
    // Inserted as 0 ("Unedited") for a key the file does not know yet.
    return m_root->currentMap[m_key];
}

void StackRejectionModel::appendUndoStack() {
    // Each stack is a child of the group, which owns it; its position in m_undoStacks is the id it
    // serves.
    m_undoStacks.append(new QUndoStack(m_undoGroup));
}

void StackRejectionModel::activateUndoStack(unsigned int id) {
    // An id with no undo stack leaves the active stack as it was.
    if (QUndoStack* stack = undoStackOf(id))
        m_undoGroup->setActiveStack(stack);
}

QUndoStack* StackRejectionModel::undoStackOf(unsigned int id) const {
    return id < unsigned(m_undoStacks.size()) ? m_undoStacks[int(id)] : nullptr;
}

int StackRejectionModel::createWorkbench(const QString& name, const QString& key) {
    const std::string utf8Name = name.toUtf8().toStdString();
    // A refused name returns -1 before any id is used, so the counter is left unchanged.
    if (int(utf8Name.size()) > MAX_NAME_BYTES) {
        qWarning().noquote() << QStringLiteral("Workbench name refused: it takes %1 bytes and the stack-mask "
                                               "file keeps %2.")
                                    .arg(utf8Name.size())
                                    .arg(MAX_NAME_BYTES);
        return -1;
    }
    // Ids come from the root's counter: with counter 3 the new workbench gets id 3, the counter
    // becomes 4, and the row goes last.
    const int32_t id = m_root->counter;
    m_root->counter = id + 1;
    // addingWB is sent before the row exists.
    emit addingWB(id);

    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    auto wb = std::make_shared<StackMaskWorkbench>(id, utf8Name, quint8(ITEM_UNAPPROVED),
                                                   key.toUtf8().toStdString(), m_root);
    // One flag per known stack, all accepted.
    wb->flags.assign(size_t(m_frequencies.size()), 1);
    m_root->children.push_back(std::move(wb));
    // The new history is not made active: edits keep going to the current workbench's history.
    appendUndoStack();
    endInsertRows();
    return id;
}

void StackRejectionModel::appendStacks(const QVector<float>& frequencies, const QVector<float>& sampleRates,
                                       const QVector<unsigned int>& startTimes) {
    const int known = m_frequencies.size();
    const int added = frequencies.size();
    // All three lists must be equal in length and not empty, or nothing is appended.
    if (added == 0 || sampleRates.size() != added || startTimes.size() != added)
        return;
    m_frequencies += frequencies;
    m_sampleRates += sampleRates;
    m_startTimes += startTimes;
    // Only workbenches that had exactly the old stack count grow: with 10 known and 5 added, rows
    // 10 to 14 are inserted and rows 0 to 9 refreshed, since their "/10" becomes "/15".
    for (int row = 0; row < rowCount(); ++row) {
        StackMaskWorkbench* wb = workbenchAt(row);
        // A workbench of another stacked file in the same mask file keeps its own stacks.
        if (!wb || wb->flags.size() != size_t(known))
            continue;
        const QModelIndex parent = index(row, 0);
        beginInsertRows(parent, known, known + added - 1);
        wb->flags.resize(size_t(known + added), 1);
        endInsertRows();
        // The texts of the earlier stacks count the stacks.
        if (known > 0)
            emit dataChanged(index(0, 0, parent), index(known - 1, ColumnCount - 1, parent));
    }
}

int StackRejectionModel::rowOfId(unsigned int id) const {
    // Linear search by id over the root's children; -1 when no workbench has it.
    for (size_t row = 0; row < m_root->children.size(); ++row) {
        const StackMaskWorkbench* wb = workbenchAt(int(row));
        if (wb && unsigned(wb->id) == id)
            return int(row);
    }
    return -1;
}

QModelIndex StackRejectionModel::indexByID(unsigned int id, int column) const {
    const int row = rowOfId(id);
    return row < 0 ? QModelIndex() : index(row, column);
}

QList<quint32> StackRejectionModel::filteredWorkbenchIds(const QString& filter) const {
    QList<quint32> ids;
    // Row 0 is always listed, whatever its key; an empty filter matches every key, since every
    // string contains an empty one.
    for (int row = 0; row < rowCount(); ++row)
        if (row == 0 || index(row, WbKey).data(Qt::DisplayRole).toString().contains(filter))
            ids << index(row, WbName).data(Qt::UserRole).toUInt();
    return ids;
}

void StackRejectionModel::removeWorkbench(int id) {
    // The shared "Unedited" workbench is never removed.
    if (id == 0)
        return;
    const int row = rowOfId(unsigned(id));
    if (row < 0)
        return;
    // The current workbench is left before its row goes, so the active history and the selection
    // move to "Unedited" first.
    if (unsigned(id) == getCurrentWBID())
        setCurrentWBIndex(indexByID(0, WbName));
    emit removingWB(id);
    beginRemoveRows(QModelIndex(), row, row);
    // The removed workbench's undo stack stays in m_undoStacks, which keeps every later id at its
    // own position there.
    m_root->children.erase(m_root->children.begin() + row);
    endRemoveRows();
}

void StackRejectionModel::removeCurrentWorkbench() {
    const unsigned int current = getCurrentWBID();
    if (current != 0)
        removeWorkbench(int(current));
}

void StackRejectionModel::setCurrentWBIndex(const QModelIndex& index) {
    if (!index.isValid() || index.row() >= rowCount())
        return;
    // Only column WbName answers UserRole with the id; in WbStatus it gives the status, so callers
    // pass a WbName index.
    const int newId = index.data(Qt::UserRole).toInt();
    int32_t& entry = currentIdEntry();
    if (newId == entry)
        return;
    entry = newId;
    activateUndoStack(unsigned(newId));
    emit selectionChanged(newId);
}

unsigned int StackRejectionModel::getCurrentWBID() const {
    return unsigned(currentIdEntry());
}

QModelIndex StackRejectionModel::getCurrentWBIndex(int column) const {
    // An empty map gives the first row without inserting an entry for this key, which
    // getCurrentWBID would do.
    if (m_root->currentMap.empty())
        return index(0, column);
    return indexByID(getCurrentWBID(), column);
}

unsigned int StackRejectionModel::nextWorkbenchId() const {
    return unsigned(m_root->counter);
}

// ---- stacks ----

QModelIndex StackRejectionModel::getCurrentStack(int column) const {
    const QModelIndex wbIndex = getCurrentWBIndex(WbName);
    StackMaskWorkbench* wb = workbenchAt(wbIndex.row());
    if (!wb)
        return QModelIndex();
    // The current stack is kept under GENERIC_CATEGORY; operator[] inserts 0 when it is missing,
    // so a workbench starts on its first stack, and a stored row out of range gives an invalid
    // index.
    const int row = wb->currentMap[StackMaskWorkbench::GENERIC_CATEGORY];
    return index(row, column, wbIndex);
}

void StackRejectionModel::setCurrentStack(unsigned int row) {
    StackMaskWorkbench* wb = workbenchAt(getCurrentWBIndex(WbName).row());
    // A row past the workbench's stacks is ignored.
    if (!wb || row >= wb->flags.size())
        return;
    wb->currentMap[StackMaskWorkbench::GENERIC_CATEGORY] = int32_t(row);
}

std::vector<bool> StackRejectionModel::getMask(unsigned int id) const {
    std::vector<bool> mask(size_t(m_frequencies.size()), true);
    // "Unedited" always masks nothing: every known stack is taken.
    if (id == 0)
        return mask;
    const StackMaskWorkbench* wb = workbenchAt(rowOfId(id));
    if (!wb)
        return mask;
    // A workbench written for another stacked file gives at most its first flags.
    const size_t count = std::min(mask.size(), wb->flags.size());
    for (size_t i = 0; i < count; ++i)
        mask[i] = wb->flags[i] != 0;
    return mask;
}

std::vector<bool> StackRejectionModel::getCurrentMask() const {
    return getMask(getCurrentWBID());
}

float StackRejectionModel::frequencyAt(int row) const {
    return row >= 0 && row < m_frequencies.size() ? m_frequencies[row] : 0.0f;
}

QList<float> StackRejectionModel::frequencyList() const {
    QList<float> list;
    QSet<float> seen;
    // Distinct frequencies in first-seen order: 8, 16, 8, 32 gives 8, 16, 32.
    for (float f : m_frequencies)
        if (!seen.contains(f)) {
            seen.insert(f);
            list.append(f);
        }
    return list;
}

void StackRejectionModel::emitDataChanged(const QModelIndex& index) {
    emit dataChanged(index, index);
}

bool StackRejectionModel::setStackFlag(const QModelIndex& index, bool accepted) {
    // Refuses workbench rows and rows past the flags, and otherwise changes and refreshes that one
    // cell only.
    StackMaskWorkbench* wb = isStack(index) ? workbenchOf(index) : nullptr;
    if (!wb || size_t(index.row()) >= wb->flags.size())
        return false;
    wb->flags[size_t(index.row())] = accepted ? 1 : 0;
    emitDataChanged(index);
    return true;
}

void StackRejectionModel::undo() {
    // Acts on the active stack, which is the current workbench's history.
    if (m_undoGroup)
        m_undoGroup->undo();
}

void StackRejectionModel::redo() {
    if (m_undoGroup)
        m_undoGroup->redo();
}

// ---- storage ----

std::shared_ptr<StackMaskNode> StackRejectionModel::treeToSave(const std::shared_ptr<StackMaskNode>& onDisk) const {
    // Sources of the rows to write, in file order; ids become positions, as a reader numbers them.
    struct Row {
        // fromDisk tells whether wb points into the re-read tree or into this model, so ids are
        // matched only within their own source.
        const StackMaskWorkbench* wb;
        bool fromDisk;
    };
    std::vector<Row> rows;
    auto diskWorkbench = [](const std::shared_ptr<StackMaskNode>& node) {
        return node && node->kind == StackMaskNode::Workbench ? static_cast<const StackMaskWorkbench*>(node.get())
                                                              : nullptr;
    };
    const bool haveDisk = onDisk && !onDisk->children.empty();
    const StackMaskWorkbench* diskShared = haveDisk ? diskWorkbench(onDisk->children.front()) : nullptr;
    // Row 0 is the file's shared row unless this model edited its own, in which case this model's
    // row 0 is written.
    rows.push_back({(diskShared && !m_sharedRowEdited) ? diskShared : workbenchAt(0), diskShared && !m_sharedRowEdited});

    auto appendOwn = [&] {
        for (size_t r = 1; r < m_root->children.size(); ++r)
            if (const StackMaskWorkbench* wb = workbenchAt(int(r)); wb && wb->key == m_key)
                rows.push_back({wb, false});
    };
    // With the file holding U, A1 (key a), M1 (this key), A2 (a), M2 (this key) and this model
    // holding m1 and m2, the written order is U, A1, m1, m2, A2: disk workbenches of this key are
    // replaced by the model's, and only the model's workbenches whose key is m_key are written.
    if (haveDisk) {
        // Other keys' workbenches as the file has them now; this key's take the place of the
        // first of them on disk, or go last.
        bool ownPlaced = false;
        for (size_t r = 1; r < onDisk->children.size(); ++r) {
            const StackMaskWorkbench* wb = diskWorkbench(onDisk->children[r]);
            if (!wb)
                continue;
            if (wb->key != m_key) {
                rows.push_back({wb, true});
            } else if (!ownPlaced) {
                appendOwn();
                ownPlaced = true;
            }
        }
        if (!ownPlaced)
            appendOwn();
    } else {
        // With no file, every workbench of the model is written, whatever its key.
        for (size_t r = 1; r < m_root->children.size(); ++r)
            if (const StackMaskWorkbench* wb = workbenchAt(int(r)))
                rows.push_back({wb, false});
    }

    auto out = std::make_shared<StackMaskNode>(StackMaskNode::Root);
    // The counter follows the positions, so a model reading this file gives its next workbench the
    // next position.
    out->counter = int32_t(rows.size());
    for (size_t p = 0; p < rows.size(); ++p) {
        const StackMaskWorkbench* src = rows[p].wb;
        if (!src)
            continue;
        auto wb = std::make_shared<StackMaskWorkbench>(int32_t(p), src->name, src->status, src->key, out);
        wb->flags = src->flags;
        out->children.push_back(std::move(wb));
    }
    // Current choices follow their workbenches to the new positions; row 0 keeps position 0.
    auto positionOf = [&](int32_t id, bool fromDisk) -> int32_t {
        if (id == 0)
            return 0;
        for (size_t p = 1; p < rows.size(); ++p)
            if (rows[p].wb && rows[p].fromDisk == fromDisk && rows[p].wb->id == id)
                return int32_t(p);
        return 0;
    };
    // Other keys' choices come from the file when there is one, mapped through the file's ids;
    // otherwise from this model's map.
    const auto& othersCurrent = haveDisk ? onDisk->currentMap : m_root->currentMap;
    for (const auto& entry : othersCurrent)
        if (entry.first != m_key)
            out->currentMap[entry.first] = positionOf(entry.second, haveDisk);
    // In the example above, a current m2 with any id in this model becomes position 3 in the file.
    out->currentMap[m_key] = positionOf(int32_t(getCurrentWBID()), false);
    return out;
}

// True only when the file was written; the re-read happens inside the try, so a file that cannot
// be read makes the save fail too.
bool StackRejectionModel::save(FailureReport report) {
    const std::string path = m_maskFilePath.toUtf8().toStdString();
    QString message;
    QString location;
    VtExceptionType type = VT_UNKNOWN_ERROR;
    try {
        // Re-read so that workbenches another model saved meanwhile are kept.
        std::shared_ptr<StackMaskNode> onDisk;
        if (QFileInfo::exists(m_maskFilePath))
            onDisk = StackMaskFileHandler::read(path);
        StackMaskFileHandler::save(path, treeToSave(onDisk));
        // Reset only after a write that succeeded, so a failed save keeps the edited shared row
        // for the next attempt.
        m_sharedRowEdited = false;
        return true;
    } catch (const VtException& e) {
        qWarning() << "Save failed with exception:" << e.what();
        message = QString::fromStdString(e.message);
        location = QString::fromStdString(e.location);
        type = e.type;
    } catch (const std::exception& e) {
        qWarning() << "Save failed with unknown exception";
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        qWarning() << "Save failed with unknown exception";
        message = tr("Unknown error when saving the stack mask file %1").arg(m_maskFilePath);
    }
    // The editors save when they close: without a word the user's rejections would be lost.
    VtExceptionHandler* handler = VtExceptionHandler::getInstance();
    // ReportLater queues the message to the handler, which then shows it once control is back in
    // the event loop; the lambda holds copies of the texts.
    if (report == ReportNow)
        handler->showError(message, location, type);
    else
        QMetaObject::invokeMethod(
            handler, [handler, message, location, type] { handler->showError(message, location, type); },
            Qt::QueuedConnection);
    return false;
}
