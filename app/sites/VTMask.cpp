/*
 * Keeps a site's crosspower masks in a three-level QStandardItemModel and evaluates them against
 * processed segments. Top-level rows are mask groups, and row 0 is the fixed Unedited root with
 * uid 0. Each group has frequency children in ascending order, and each frequency owns an XY and a
 * YX curve row. Robust, magnitude/phase and time mask data and their ids live in item roles. One
 * selected group is tracked per output mode, and new groups are placed relative to it. Evaluation
 * reads a group's masks for a frequency, either directly or from a snapshot, and computes keep
 * flags and point opacities. It caches these per frequency under a mutex for the accessors at the
 * end.
 */
#include "sites/VTMask.h"

#include "common/VeltropUtil.h"
#include "sites/CrosspowerEditorUtils.h"
#include "vtlib/base/VtUtils.h"

#include <QDebug>
#include <QIcon>
#include <QMutexLocker>

#include <cmath>
#include <cstring>

namespace {
// A group's MaskGroupHeader stores rotation in radians; these factors convert it to degrees for
// display and back when a group is created.
constexpr float radToDegF = 57.29578f;
constexpr double degToRad = 0.017453292519943295;

// Runs once during static initialisation so the mask types can travel in QVariants and queued
// signals under their registered names.
[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<MaskGroupHeader>("MaskGroupHeader");
    qRegisterMetaType<FreqInfo>("FreqInfo");
    qRegisterMetaType<CurveInfo>("CurveInfo");
    qRegisterMetaType<MPMaskRange>("MPMaskRange");
    qRegisterMetaType<TimeMaskRange>("TimeMaskRange");
    qRegisterMetaType<QList<TimeMaskRange>>("QList<TimeMaskRange>");
    qRegisterMetaType<RobustMaskData>("RobustMaskData");
    qRegisterMetaType<OutputMode>("OutputMode");
    qRegisterMetaType<MTEditingType>("MTEditingType");
    qRegisterMetaType<ItemStatus>("ItemStatus");
    qRegisterMetaType<RobustAlgorithm>("RobustAlgorithm");
    qRegisterMetaType<CPViewType>("CPViewType");
    return 0;
}();

// Icon-only cell: enabled but neither selectable nor editable.
QStandardItem* iconItem(const char* icon) {
    auto* item = new QStandardItem(QIcon(QString::fromLatin1(icon)), QString());
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// strnlen stops at the field's size even if no terminator is found, so reading never goes past the
// field.
QString headerName(const MaskGroupHeader& header) {
    return QString::fromUtf8(header.name, int(strnlen(header.name, sizeof header.name)));
}

// Each helper returns a default-constructed value unless the variant holds exactly the expected
// type. An empty time list excludes nothing, and evaluateSegments ignores an empty robust vector
// whenever results exist.
MPMaskRange rangeOf(const QVariant& v) {
    return v.canConvert<MPMaskRange>() && v.userType() == qMetaTypeId<MPMaskRange>() ? v.value<MPMaskRange>()
                                                                                    : MPMaskRange();
}
QList<TimeMaskRange> timesOf(const QVariant& v) {
    return v.userType() == qMetaTypeId<QList<TimeMaskRange>>() ? v.value<QList<TimeMaskRange>>()
                                                               : QList<TimeMaskRange>();
}
RobustMaskData robustOf(const QVariant& v) {
    return v.userType() == qMetaTypeId<RobustMaskData>() ? v.value<RobustMaskData>() : RobustMaskData();
}
} // namespace

// The list is reset to the root alone before load() runs; the model is owned by this object
// through Qt parenting.
VTMask::VTMask(const QString& maskFilePath, const QString& siteId, QObject* parent)
    : QObject(parent), m_maskFilePath(maskFilePath), m_siteId(siteId), m_model(new QStandardItemModel(this)) {
    initMaskList();
    load(maskFilePath);
}

// Modes without a selection slot report 0, the root group's uid.
quint32 VTMask::selectedUid(OutputMode mode) const {
    const int slot = selectionSlot(mode);
    return slot < 0 ? 0 : m_selectedUid[slot];
}

// Modes up to OutputTipper use their own value as the index into m_selected and m_selectedUid; any
// later mode gets -1, which callers treat as unsupported.
int VTMask::selectionSlot(OutputMode mode) const {
    return mode <= OutputTipper ? int(mode) : -1;
}

// Null for an invalid index or one from another model, so callers never turn a foreign index into
// one of this model's items.
QStandardItem* VTMask::itemAt(const QModelIndex& index) const {
    return index.isValid() && index.model() == m_model ? m_model->itemFromIndex(index) : nullptr;
}

// A group is a column-0 top-level item whose level role marks it as a group; the Unedited root
// passes this test too.
bool VTMask::isGroup(const QModelIndex& index) const {
    return index.isValid() && index.model() == m_model && !index.parent().isValid() && index.column() == 0 &&
           index.data(LevelRole) == m_groupLevel;
}

// The three cells of a group's top-level row: name, cross icon and information icon.
QList<QStandardItem*> VTMask::groupRow(QStandardItem* groupItem) const {
    QList<QStandardItem*> row;
    for (int c = 0; c < 3; ++c)
        row.append(m_model->item(groupItem->row(), c));
    return row;
}

// ---------------------------------------------------------------------------------------------
// Tree

void VTMask::initMaskList() {
    // Resets to a model holding only the root. All selection uids drop to 0 and the uid counter
    // restarts, so the next group created gets uid 1.
    m_model->clear();
    for (quint32& uid : m_selectedUid)
        uid = 0;
    m_currentOutputMode = OutputResistivity;
    m_uidCounter = 0;
    m_model->setHorizontalHeaderLabels({tr("Combination Name"), tr("D")});

    // The root's header keeps flag and output mode 0 and the name Unedited, which
    // checkAndSaveString copies within the field's size.
    MaskGroupHeader header;
    header.flag = 0;
    header.outputMode = 0;
    checkAndSaveString(header.name, "Unedited", sizeof header.name);
    auto* root = new QStandardItem(QStringLiteral("Unedited"));
    root->setData(QVariant::fromValue(header), RecordRole);
    root->setData(m_groupLevel, LevelRole);
    root->setData(0.0, RotationRole);
    root->setData(0, RotationTypeRole);
    root->setData(QVariant::fromValue(OutputResistivity), OutputModeRole);
    root->setData(0u, UidRole);
    root->setData(0u, WorkbenchIdRole);
    for (int role : {WorkbenchNameRole, RobustNameRole, MPNameRole, TimeNameRole})
        root->setData(QStringLiteral("Unedited"), role);
    for (int role : {RobustIdRole, MPIdRole, TimeIdRole})
        root->setData(0u, role);
    root->setData(2, StatusRole);
    root->setData(QVariant::fromValue(MTEditingCombined), EditingTypeRole);
    auto* c1 = new QStandardItem();
    auto* c2 = new QStandardItem();
    // The root row's extra cells carry no flags and no icons. The root itself is selectable but,
    // unlike new groups, not editable, so it cannot be renamed.
    c1->setFlags(Qt::NoItemFlags);
    c2->setFlags(Qt::NoItemFlags);
    m_model->appendRow({root, c1, c2});
    root->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // Every selection slot starts on the root, so getSelectedIndex returns a valid index as soon
    // as the list is built.
    m_rootIndex = root->index();
    for (QPersistentModelIndex& s : m_selected)
        s = root->index();
}

// Copies a stored header into a group item's roles. The header holds radians, and RotationRole
// gets degrees unless the phase unit is radians; for example, 0.5 rad shows as about 28.648.
void VTMask::loadMaskGroupHeader(const MaskGroupHeader& header, QStandardItem* item) {
    item->setData(QVariant::fromValue(header), RecordRole);
    item->setData(header.uid, UidRole);
    item->setData(QString(), Qt::ToolTipRole);
    item->setData(m_groupLevel, LevelRole);
    item->setData(m_phaseUnit == Radians ? double(header.rotation) : double(header.rotation * radToDegF),
                  RotationRole);
    item->setData(int(header.rotationType), RotationTypeRole);
    item->setData(QVariant::fromValue(OutputMode(header.outputMode)), OutputModeRole);
    item->setData(header.workbenchId, WorkbenchIdRole);
    item->setData(headerName(header), WorkbenchNameRole);
    item->setData(int(header.status), StatusRole);
    item->setData(QVariant::fromValue(MTEditingType(header.editingType)), EditingTypeRole);
}

QStandardItem* VTMask::newBlankFreqItem(double freq, FreqInfo info, QStandardItem* groupItem) {
    auto* item = new QStandardItem(QString::number(freq, 'g', 13));
    item->setData(QVariant::fromValue(info), RecordRole);
    item->setData(m_freqLevel, LevelRole);
    item->setData(freq, FrequencyRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The rows stay in ascending frequency; a new one goes after its equals. A group may hold
    // 65535 frequencies, so the place is found by bisection, not by a scan.
    int low = 0, high = groupItem->rowCount();
    // Upper-bound search. With children 1, 2, 2, 5 and freq 2: mid 2 (2 is not greater) sets low
    // to 3, then mid 3 (5 is greater) sets high to 3. The new row therefore lands at index 3,
    // after both 2s.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (groupItem->child(mid)->data(FrequencyRole).toDouble() > freq)
            high = mid;
        else
            low = mid + 1;
    }
    groupItem->insertRow(low, {item, new QStandardItem()});
    return item;
}

// rejected is a fraction shown as a percentage: 0.125 gives 12.5%.
QString VTMask::buildRobustInfoTootip(RobustAlgorithm algorithm, double attack, double rejected) {
    return tr("Algorithm: ") + VeltropUtil::getRobustAlgorithmNameFromType(algorithm) + "\n" + tr("Attack: ") +
           QString::number(attack, 'g', 6) + "\n" + tr("Rejected Crosspowers: ") +
           QString::number(rejected * 100, 'g', 5) + "% \n";
}

// Looks only at the first two children, the XY and YX curves, and is true if either holds a valid
// value for role; an index from another model gives false.
bool VTMask::frequencyIndexHoldsValidData(const QModelIndex& freqIndex, int role) const {
    const QStandardItem* f = itemAt(freqIndex);
    if (!f)
        return false;
    for (int r = 0; r < 2 && r < f->rowCount(); ++r)
        if (f->child(r) && f->child(r)->data(role).isValid())
            return true;
    return false;
}

// Linear search by frequency only; 0xFFFFFFFF is returned when no entry matches.
unsigned VTMask::findIndexOfFreqInfo(const FreqInfo& info, const QList<FreqInfo>& list) {
    for (int i = 0; i < list.size(); ++i)
        if (isEqual(list[i].frequency, info.frequency, 0.0))
            return unsigned(i);
    return 0xFFFFFFFF;
}

// Touches only mode's slot, and only when it holds uid; that slot then takes the current counter
// value, the uid most recently handed out.
void VTMask::updateHeaderSelectedUID(MaskMasterHeader& header, OutputMode mode, unsigned uid) const {
    const int slot = selectionSlot(mode);
    if (slot >= 0 && header.selectedUid[slot] == uid)
        header.selectedUid[slot] = m_uidCounter;
}

// ---------------------------------------------------------------------------------------------
// Groups and selection

QModelIndex VTMask::newBlankMaskGroup(quint32 workbenchId, const QString& name, const QMap<int, QVariant>& data,
                                      OutputMode mode) {
    // OutputNone asks for the mode stored in data's OutputModeRole, else the current mode; a
    // stored OutputNone also falls back to the current mode.
    if (mode == OutputNone) {
        mode = data.contains(OutputModeRole) ? OutputMode(data.value(OutputModeRole).toUInt())
                                             : m_currentOutputMode;
        if (mode == OutputNone)
            mode = m_currentOutputMode;
    }
    // The counter is bumped before use, so group uids start at 1 and only the root keeps 0.
    ++m_uidCounter;
    auto* item = new QStandardItem(QStringLiteral("Mask Group %1").arg(m_uidCounter));
    const double rotation = data.value(RotationRole, 0.0).toDouble();
    const int rotationType = data.value(RotationTypeRole, 0).toInt();
    const int status = data.value(StatusRole, 0).toInt();

    MaskGroupHeader header;
    header.uid = m_uidCounter;
    header.flag = 0;
    header.outputMode = mode;
    // data's rotation is in the current phase unit, while the header always stores radians: 30
    // degrees is stored as about 0.5236. RotationRole keeps the value as given.
    header.rotation = float(m_phaseUnit == Radians ? rotation : rotation * degToRad);
    const QByteArray utf8 = name.toUtf8();
    // At most one byte fewer than the field is copied, so a longer UTF-8 name is truncated.
    std::memcpy(header.name, utf8.constData(), size_t(std::min<int>(utf8.size(), sizeof header.name - 1)));
    header.rotationType = int8_t(rotationType);
    header.status = uint8_t(status);
    header.editingType = MTEditingCombined;

    item->setData(QVariant::fromValue(header), RecordRole);
    item->setData(QString(), Qt::ToolTipRole);
    item->setData(m_groupLevel, LevelRole);
    item->setData(rotation, RotationRole);
    item->setData(rotationType, RotationTypeRole);
    item->setData(QVariant::fromValue(mode), OutputModeRole);
    item->setData(m_uidCounter, UidRole);
    item->setData(workbenchId, WorkbenchIdRole);
    item->setData(name, WorkbenchNameRole);
    item->setData(status, StatusRole);
    // A new group starts with all three mask kinds unedited: id 0 and the Unedited name.
    for (int role : {RobustIdRole, MPIdRole, TimeIdRole})
        item->setData(0u, role);
    for (int role : {RobustNameRole, MPNameRole, TimeNameRole})
        item->setData(QStringLiteral("Unedited"), role);
    item->setData(QVariant::fromValue(MTEditingCombined), EditingTypeRole);
    // Unlike the root, a new group is editable, so its label can be renamed in place.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);

    const QList<QStandardItem*> row{item, iconItem(":/icons/fugue/cross-circle.png"),
                                    iconItem(":/icons/fugue/information-white.png")};
    // A group joins the current selection's workbench block. If the selected group of mode is not
    // the root and shares workbenchId, the new row goes in at its row, just above it; otherwise it
    // goes to the end. For example, a selection at row 3 of the same workbench puts the new group
    // at row 3 and pushes the selection to row 4.
    const QModelIndex sel = getSelectedIndex(mode);
    if (sel.isValid() && sel.row() > 0 && sel.data(WorkbenchIdRole).toUInt() == workbenchId)
        m_model->insertRow(sel.row(), row);
    else
        m_model->appendRow(row);
    return item->index();
}

QModelIndex VTMask::newBlankMaskGroup(const QModelIndex& source, OutputMode mode) {
    // Only a group row can serve as a template; anything else returns an invalid index.
    if (!isGroup(source)) {
        qWarning() << "Invalid Index to copy from. Unable to create new blank mask group.";
        return QModelIndex();
    }
    // Clones rotation, rotation type, status, output mode and workbench but none of the mask data;
    // the copy gets a fresh uid.
    QMap<int, QVariant> data;
    for (int role : {RotationRole, RotationTypeRole, StatusRole, OutputModeRole})
        data.insert(role, source.data(role));
    return newBlankMaskGroup(source.data(WorkbenchIdRole).toUInt(), source.data(WorkbenchNameRole).toString(), data,
                             mode);
}

QModelIndex VTMask::newMaskGroup(quint32 id, const QString& name, const QMap<int, QVariant>& data, CPViewType type,
                                 OutputMode mode) {
    // A workbench view type creates a blank group and makes it the selection of its mode.
    if (type == CPWorkbench) {
        const QModelIndex created = newBlankMaskGroup(id, name, data, mode);
        selectMaskGroup(created, mode);
        return created;
    }
    if (type < CPRobustFilter || type > CPTimeMask) {
        qWarning() << "Unexpected call to VTMask::newMaskGroup";
        return QModelIndex();
    }
    // Other types clone the current selection, so nothing is created while the root or nothing is
    // selected.
    const QModelIndex sel = getSelectedIndex(mode);
    if (!sel.isValid() || sel == QModelIndex(m_rootIndex))
        return QModelIndex();
    const QPersistentModelIndex created = newBlankMaskGroup(sel, mode);
    // Inserting the new row can shift the selected row down, so the selection is read again as a
    // persistent index after creation instead of reusing sel.
    const QPersistentModelIndex selected = getSelectedIndex(mode);
    // The new group inherits from the selection the two kinds it is not replacing; the kind being
    // created comes from data. The loop walks the view types as a contiguous range from
    // CPRobustFilter to CPTimeMask.
    for (int kind = CPRobustFilter; kind <= CPTimeMask; ++kind)
        if (kind != type)
            copyMaskData(selected, created, CPViewType(kind));
    int idRole = 0, nameRole = 0, dataRole = 0;
    getRolesByType(type, &idRole, &nameRole, &dataRole);
    m_model->setData(created, id, idRole);
    m_model->setData(created, name, nameRole);
    // For a robust filter, data holds the per-frequency flags under key 0, and algorithm, attack
    // and reject fraction under keys 1 to 3. The summary tooltip goes on the information cell in
    // column 2.
    if (type == CPRobustFilter) {
        m_model->setData(created, data.value(1), RobustAlgorithmRole);
        m_model->setData(created, data.value(2), RobustAttackRole);
        m_model->setData(created, data.value(3), RobustRejectRole);
        m_model->setData(created.sibling(created.row(), 2),
                         buildRobustInfoTootip(RobustAlgorithm(data.value(1).toInt()), data.value(2).toDouble(),
                                               data.value(3).toDouble()),
                         Qt::ToolTipRole);
        // Robust flags are stored on the XY curve only, which is where freqMaskData reads them
        // back; notify is off so no signal fires per frequency.
        const auto perFreq = data.value(0).value<QMap<double, RobustMaskData>>();
        for (auto it = perFreq.constBegin(); it != perFreq.constEnd(); ++it)
            modifyMaskData(CurveXY, created, RobustDataRole, QVariant::fromValue(it.value()), it.key(), false);
    } else if (type == CPMagPhaseMask) {
        // For a magnitude/phase mask, keys 0 and 1 hold the XY and YX ranges by frequency.
        for (int c = 0; c < 2; ++c) {
            const auto perFreq = data.value(c).value<QMap<double, MPMaskRange>>();
            for (auto it = perFreq.constBegin(); it != perFreq.constEnd(); ++it)
                modifyMaskData(c == 0 ? CurveXY : CurveYX, created, MPDataRole, QVariant::fromValue(it.value()),
                               it.key(), false);
        }
    }
    return created;
}

QModelIndex VTMask::newMaskGroup(const QModelIndex& robustSource, const QModelIndex& mpSource,
                                 const QModelIndex& timeSource, OutputMode mode) {
    const QModelIndex root(m_rootIndex);
    // Only a valid group other than the root supplies mask data.
    auto counts = [&](const QModelIndex& i) { return i.isValid() && i != root; };
    QPersistentModelIndex sources[3] = {robustSource, mpSource, timeSource};
    // The first such source, in robust, magnitude/phase, time order, is the template for rotation,
    // status, mode and workbench; with none, the current selection is used.
    QModelIndex base;
    for (const QPersistentModelIndex& s : sources)
        if (counts(s)) {
            base = s;
            break;
        }
    if (!base.isValid())
        base = getSelectedIndex(m_currentOutputMode);
    const QPersistentModelIndex created = newBlankMaskGroup(base, mode);
    if (!created.isValid())
        return QModelIndex();
    // k + 1 maps the sources to view types in the order of the roles table in getRolesByType.
    // Persistent indexes keep the sources valid after the new row is inserted.
    for (int k = 0; k < 3; ++k)
        if (counts(sources[k]))
            copyMaskData(sources[k], created, CPViewType(k + 1));
    return created;
}

bool VTMask::selectMaskGroup(QModelIndex index, OutputMode mode) {
    // Only top-level rows of this model can be selected; any column of the row is taken as its
    // column-0 item.
    if (!index.isValid() || index.parent().isValid() || index.model() != m_model)
        return false;
    index = index.sibling(index.row(), 0);
    // before is captured first because OutputNone makes the group's own mode current, while prev
    // must be the selection under the previously current mode.
    const OutputMode before = m_currentOutputMode;
    const OutputMode groupMode = OutputMode(index.data(OutputModeRole).toUInt());
    if (mode == OutputNone) {
        m_currentOutputMode = groupMode;
        mode = groupMode;
    } else if (groupMode != mode) {
        // An explicit mode must match the group's; otherwise nothing is selected.
        return false;
    }
    QPersistentModelIndex prev = getSelectedIndex(before);
    // Reselecting the current group returns true without emitting a signal.
    if (QModelIndex(prev) == index)
        return true;
    QPersistentModelIndex target(index);
    // Selecting a later group of the same workbench moves it up to the previous selection's row.
    // For example, prev at row 2 and index at row 5 put the chosen group at row 2 and push prev to
    // row 3.
    if (prev.isValid() && index.data(WorkbenchIdRole) == prev.data(WorkbenchIdRole) && index.row() > prev.row()) {
        // Moving a row drops the persistent indexes on it: remember which selections follow it.
        bool followed[3] = {false, false, false};
        for (int s = 0; s < 3; ++s)
            followed[s] = QModelIndex(m_selected[s]) == index;
        const int to = prev.row();
        const QList<QStandardItem*> row = m_model->takeRow(index.row());
        m_model->insertRow(to, row);
        target = row.first()->index();
        for (int s = 0; s < 3; ++s)
            if (followed[s])
                m_selected[s] = target;
    }
    // With an unsupported mode the signal still fires, though no slot changes.
    const int slot = selectionSlot(mode);
    if (slot < 0) {
        qWarning() << "Unsupported OutputMode";
    } else {
        m_selected[slot] = target;
        m_selectedUid[slot] = target.data(UidRole).toUInt();
    }
    emit selectionChanged(target, prev);
    return true;
}

// OutputNone means the current mode; an unsupported mode falls back to the root index.
QModelIndex VTMask::getSelectedIndex(OutputMode mode) const {
    if (mode == OutputNone)
        mode = m_currentOutputMode;
    const int slot = selectionSlot(mode);
    if (slot < 0) {
        qWarning() << "Unsupported OutputMode";
        return m_rootIndex;
    }
    return m_selected[slot];
}

// Returns 0, the root's workbench, for an unsupported mode.
quint32 VTMask::getSelectedWorkbenchID(OutputMode mode) const {
    if (mode == OutputNone)
        mode = m_currentOutputMode;
    const int slot = selectionSlot(mode);
    if (slot < 0) {
        qWarning() << "Unsupported OutputMode";
        return 0;
    }
    return m_selected[slot].data(WorkbenchIdRole).toUInt();
}

bool VTMask::getRolesByType(CPViewType type, int* idRole, int* nameRole, int* dataRole) const {
    // The table is indexed by the view type's value, so CPWorkbench, CPRobustFilter,
    // CPMagPhaseMask and CPTimeMask must keep this order. Out-of-range types leave the outputs
    // untouched and return false.
    static const int roles[4][3] = {{WorkbenchIdRole, WorkbenchNameRole, RecordRole},
                                    {RobustIdRole, RobustNameRole, RobustDataRole},
                                    {MPIdRole, MPNameRole, MPDataRole},
                                    {TimeIdRole, TimeNameRole, TimeDataRole}};
    if (type < CPWorkbench || type > CPTimeMask) {
        qWarning() << "Unexpected CPViewType in VTMask::getRolesByType";
        return false;
    }
    *idRole = roles[type][0];
    *nameRole = roles[type][1];
    *dataRole = roles[type][2];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mask data

bool VTMask::modifyMaskData(CurveType curve, const QModelIndex& group, int role, const QVariant& value, double freq,
                            bool notify) {
    // A zero frequency means the current one set by selectFreq.
    if (isEqual(freq, 0.0, 0.0))
        freq = m_currentFrequency;
    // A missing frequency node is created in its sorted place before the write.
    QModelIndex f = findFreq(group, freq);
    if (!f.isValid())
        f = newFrequencyMask(group, freq);
    if (!f.isValid())
        return false;
    if (curve != CurveXY && curve != CurveYX) {
        qWarning() << "Only support XY or YX curve to modify data";
        return false;
    }
    if (role < RobustDataRole || role > TimeDataRole) {
        qWarning() << "invalid data id" << role << "passed into modifyMaskData";
        return false;
    }
    // Curve rows sit under the frequency node at the curve's value: XY at row 0 and YX at row 1,
    // as newFrequencyMask builds them.
    const QModelIndex c = m_model->index(int(curve), 0, f);
    if (!c.isValid() || !m_model->setData(c, value, role))
        return false;
    // Derives the matching id role on the basis that data roles are consecutive and id roles step
    // by two from RobustIdRole; the data role one past RobustDataRole maps to RobustIdRole + 2.
    const int idRole = RobustIdRole + 2 * (role - RobustDataRole);
    // A curve keeps the id it already has; only a curve still at 0 takes the group's id for this
    // kind.
    if (c.data(idRole).toUInt() == 0)
        m_model->setData(c, group.data(idRole), idRole);
    if (notify)
        emit maskDataChanged(freq);
    return true;
}

bool VTMask::copyMaskData(const QModelIndex& from, const QModelIndex& to, CPViewType type) {
    if (type == CPWorkbench) {
        qWarning() << "Copying workbench is not supported right now.";
        return false;
    }
    int idRole = 0, nameRole = 0, dataRole = 0;
    if (!getRolesByType(type, &idRole, &nameRole, &dataRole))
        return false;
    if (!isGroup(from) || !isGroup(to))
        return false;
    const QPersistentModelIndex target(to);
    // The target first takes the source's id and name for this kind. For robust filters it also
    // takes the algorithm, attack, reject fraction and tooltip.
    m_model->setData(target, from.data(idRole), idRole);
    m_model->setData(target, from.data(nameRole), nameRole);
    if (type == CPRobustFilter) {
        for (int role : {RobustAlgorithmRole, RobustAttackRole, RobustRejectRole})
            m_model->setData(target, from.data(role), role);
        m_model->setData(target.sibling(target.row(), 2),
                         buildRobustInfoTootip(RobustAlgorithm(from.data(RobustAlgorithmRole).toInt()),
                                               from.data(RobustAttackRole).toDouble(),
                                               from.data(RobustRejectRole).toDouble()),
                         Qt::ToolTipRole);
    }
    // An unedited source clears the target's data. clearMaskData accepts this because the target's
    // id was just set to 0, and the call reports true whatever it returns.
    if (from.data(idRole).toUInt() == 0)
        return clearMaskData(target, type) || true;
    // Only frequencies with data on at least one curve are copied. A curve value missing in the
    // source leaves the target's value, and target frequencies absent from the source are left
    // alone. New target frequencies take their curve ids from the target group, whose id was just
    // set.
    for (int r = 0; r < m_model->rowCount(from); ++r) {
        const QModelIndex f = m_model->index(r, 0, from);
        const QVariant xy = m_model->index(0, 0, f).data(dataRole);
        const QVariant yx = m_model->index(1, 0, f).data(dataRole);
        if (!xy.isValid() && !yx.isValid())
            continue;
        const double freq = f.data(FrequencyRole).toDouble();
        QModelIndex tf = findFreq(target, freq);
        if (!tf.isValid())
            tf = newFrequencyMask(target, freq);
        if (xy.isValid())
            m_model->setData(m_model->index(0, 0, tf), xy, dataRole);
        if (yx.isValid())
            m_model->setData(m_model->index(1, 0, tf), yx, dataRole);
    }
    return true;
}

bool VTMask::setToUnedited(const QModelIndex& group, CPViewType type) {
    if (type == CPWorkbench) {
        qWarning() << "Cannot set the workbench of maskgroup to unedited. You should delete it instead.";
        return false;
    }
    if (!isGroup(group)) {
        qWarning() << "Invalid Index to set. Unable to set one type in mask group to unedited.";
        return false;
    }
    int idRole = 0, nameRole = 0, dataRole = 0;
    if (!getRolesByType(type, &idRole, &nameRole, &dataRole))
        return false;
    // The id must be 0 first, since clearMaskData refuses a kind whose group id is nonzero.
    m_model->setData(group, 0u, idRole);
    m_model->setData(group, QStringLiteral("Unedited"), nameRole);
    return clearMaskData(group, type);
}

bool VTMask::clearMaskData(const QModelIndex& group, CPViewType type) {
    if (type == CPWorkbench) {
        qWarning() << "Cannot clear the workbench of maskgroup. You should delete it instead.";
        return false;
    }
    if (!isGroup(group)) {
        qWarning() << "Invalid Index to clear. Unable to clear mask data.";
        return false;
    }
    int idRole = 0, nameRole = 0, dataRole = 0;
    if (!getRolesByType(type, &idRole, &nameRole, &dataRole))
        return false;
    if (group.data(idRole).toUInt() != 0) {
        qWarning() << "Cannot erase a non-empty mask/filter data";
        return false;
    }
    // Frequency nodes stay; only each curve's id, name and data for this kind are reset.
    for (int r = 0; r < m_model->rowCount(group); ++r) {
        const QModelIndex f = m_model->index(r, 0, group);
        for (int c = 0; c < 2; ++c) {
            QStandardItem* curve = itemAt(m_model->index(c, 0, f));
            if (!curve)
                continue;
            curve->setData(0u, idRole);
            curve->setData(QStringLiteral("Unedited"), nameRole);
            curve->setData(QVariant(), dataRole);
        }
    }
    return true;
}

QVariant VTMask::getMaskCurveData(CurveType curve, int role, double freq, QModelIndex group) const {
    // Zero means the current frequency. An invalid group, a curve other than XY or YX, or an
    // absent frequency all give an invalid QVariant.
    if (isEqual(freq, 0.0, 0.0))
        freq = m_currentFrequency;
    if (!group.isValid())
        return QVariant();
    if (curve != CurveXY && curve != CurveYX) {
        qWarning() << "Only support XY or YX curve to extract data";
        return QVariant();
    }
    const QModelIndex f = findFreq(group, freq);
    if (!f.isValid())
        return QVariant();
    return m_model->index(int(curve), 0, f).data(role);
}

QVariant VTMask::getCurrentMaskData(CurveType curve, int role, double freq, OutputMode mode) const {
    // Reads from the selected group of mode, or of the current mode for OutputNone.
    return getMaskCurveData(curve, role, freq, getSelectedIndex(mode));
}

// ---------------------------------------------------------------------------------------------
// Frequencies and look-ups

bool VTMask::selectFreq(const double& freq) {
    // Only records the frequency that zero stands for in modifyMaskData and getMaskCurveData; it
    // always succeeds.
    m_currentFrequency = freq;
    return true;
}

QModelIndex VTMask::findFreq(const QModelIndex& group, double freq) const {
    if (!isGroup(group)) {
        qWarning() << "Trying to find freq in wrong depth of the tree. Returning invalid index...";
        return QModelIndex();
    }
    // Linear scan returning the first child whose frequency matches.
    for (int r = 0; r < m_model->rowCount(group); ++r) {
        const QModelIndex f = m_model->index(r, 0, group);
        if (isEqual(f.data(FrequencyRole).toDouble(), freq, 0.0))
            return f;
    }
    return QModelIndex();
}

// Always adds a new node; callers look the frequency up with findFreq first.
QModelIndex VTMask::newFrequencyMask(QModelIndex group, double freq) {
    QStandardItem* g = isGroup(group) ? itemAt(group) : nullptr;
    if (!g)
        return QModelIndex();
    // The record carries the group's uid and two curves, types 0 and 1 for XY and YX.
    FreqInfo info;
    info.uid = group.data(UidRole).toUInt();
    info.flag = 0;
    info.frequency = freq;
    info.curveCount = 2;
    for (int c = 0; c < 2; ++c) {
        info.curves[c].curveType = uint16_t(c);
        info.curves[c].mpCount = 1;
    }
    QStandardItem* f = newBlankFreqItem(freq, info, g);
    for (int c = 0; c < 2; ++c) {
        auto* curve = new QStandardItem(c == 0 ? QStringLiteral("XY") : QStringLiteral("YX"));
        curve->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        curve->setData(QVariant::fromValue(info.curves[c]), RecordRole);
        curve->setData(m_curveLevel, LevelRole);
        // Each curve inherits the group's current robust, magnitude/phase and time ids.
        for (int role : {RobustIdRole, MPIdRole, TimeIdRole})
            curve->setData(group.data(role), role);
        f->appendRow({curve, new QStandardItem()});
    }
    return f->index();
}

QList<double> VTMask::getEditedFrequenciesFromIdx(const QModelIndex& group) const {
    // Returned in row order, which newBlankFreqItem keeps ascending.
    QList<double> out;
    for (int r = 0; r < m_model->rowCount(group); ++r)
        out.append(m_model->index(r, 0, group).data(FrequencyRole).toDouble());
    return out;
}

QModelIndex VTMask::getIndexByWorkbenchId(quint32 workbenchId) const {
    // Workbench 0 always resolves to the root in row 0; other ids give the first matching group
    // below it, or an invalid index.
    if (workbenchId == 0)
        return m_model->index(0, 0);
    for (int r = 1; r < m_model->rowCount(); ++r)
        if (m_model->index(r, 0).data(WorkbenchIdRole).toUInt() == workbenchId)
            return m_model->index(r, 0);
    return QModelIndex();
}

QModelIndex VTMask::getIndexByUID(quint32 uid) const {
    // A uid above the counter was never issued, and 0 is the root. Otherwise the first group
    // holding uid is returned, or an invalid index.
    if (uid > m_uidCounter)
        return QModelIndex();
    if (uid == 0)
        return m_model->index(0, 0);
    for (int r = 1; r < m_model->rowCount(); ++r)
        if (m_model->index(r, 0).data(UidRole).toUInt() == uid)
            return m_model->index(r, 0);
    return QModelIndex();
}

void VTMask::setPhaseUnit(const PhaseUnit& unit) {
    if (unit == m_phaseUnit)
        return;
    m_phaseUnit = unit;
    // RotationRole of every top-level row is recomputed from the header's radians. A header with a
    // nonzero flag is shown in degrees whatever the unit, and a row without a header record reads
    // as rotation 0. For example, 0.5 rad under Degrees becomes about 28.648.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* g = m_model->item(r, 0);
        const QVariant record = g->data(RecordRole);
        MaskGroupHeader header;
        header.flag = 1;
        header.rotation = 0.0f;
        if (record.userType() == qMetaTypeId<MaskGroupHeader>())
            header = record.value<MaskGroupHeader>();
        const float rotation =
            (header.flag != 0 || unit == Degrees) ? header.rotation * radToDegF : header.rotation;
        g->setData(double(rotation), RotationRole);
    }
}

quint32 VTMask::highestUid() const {
    // Scans the model instead of using m_uidCounter; a model with only the root gives 0.
    quint32 highest = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        highest = std::max(highest, m_model->index(r, 0).data(UidRole).toUInt());
    return highest;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void VTMask::resetMaskVectors(double freq, int n) {
    // operator[] creates the entries for a new frequency. All three are emptied and sized for n,
    // with n clamped at zero for the std::vector reserve, which takes an unsigned size.
    QVector<double>& xy = m_xyPointOpacity[freq];
    QVector<double>& yx = m_yxPointOpacity[freq];
    std::vector<bool>& keep = m_keepFlags[freq];
    xy.clear();
    yx.clear();
    keep.clear();
    xy.reserve(n);
    yx.reserve(n);
    keep.reserve(size_t(std::max(n, 0)));
}

namespace {
// Resistivity uses the rho values; impedance and tipper use the modulus of the complex element, so
// 3 + 4i gives 5. XY pairs with zxy or tzx, and YX with zyx or tzy. Any other mode logs and falls
// back to resistivity.
double magnitudeOf(CurveType curve, OutputMode mode, const MTOutParams& r) {
    const bool xy = curve == CurveXY;
    switch (mode) {
    case OutputResistivity:
        return xy ? r.tensor.rhoXY : r.tensor.rhoYX;
    case OutputImpedance:
        return xy ? std::hypot(r.tensor.zxy.real(), r.tensor.zxy.imag())
                  : std::hypot(r.tensor.zyx.real(), r.tensor.zyx.imag());
    case OutputTipper:
        return xy ? std::hypot(r.tipper.tzx.real(), r.tipper.tzx.imag())
                  : std::hypot(r.tipper.tzy.real(), r.tipper.tzy.imag());
    default:
        qDebug() << "ERROR: unsupported mode";
        return xy ? r.tensor.rhoXY : r.tensor.rhoYX;
    }
}
} // namespace

bool VTMask::radiusIsInRange(CurveType curve, OutputMode mode, const MTOutParams& result, const MPMaskRange& range) {
    // An empty range accepts every segment.
    if (range.empty)
        return true;
    return CrosspowerEditorUtils::radiusIsInRange(magnitudeOf(curve, mode, result), range);
}

// Phase always comes from the impedance tensor, whatever the output mode.
bool VTMask::angleIsRange(CurveType curve, const MTOutParams& result, MPMaskRange& range) {
    if (range.empty)
        return true;
    return CrosspowerEditorUtils::angleIsInRange(curve == CurveXY ? result.tensor.phsXY : result.tensor.phsYX,
                                                 range);
}

// Ranges are inclusive and taken as sorted by start, so the scan stops at the first range starting
// after t. With [10,20] and [30,40], t = 25 stops at the second range and is kept; t = 35 is
// excluded.
bool VTMask::timeIsExcluded(quint64 t, const QList<TimeMaskRange>& ranges) {
    for (const TimeMaskRange& r : ranges) {
        if (r.startTime <= t && t <= r.endTime)
            return true;
        if (r.startTime > t)
            return false;
    }
    return false;
}

void VTMask::evaluateSegments(const FreqMaskData& masks, const QVector<double>& times,
                              const std::vector<MTOutParams>& results, OutputMode mode, QVector<double>& xy,
                              QVector<double>& yx, std::vector<bool>& keep) {
    // Robust flags count only when there is exactly one per result; otherwise every segment passes
    // that test.
    const size_t n = results.size();
    const bool useRobust = masks.robust.size() == n;
    // Local copies, because angleIsRange takes its range by non-const reference.
    MPMaskRange mpXY = masks.mpXY;
    MPMaskRange mpYX = masks.mpYX;
    if (!mpXY.empty && mode > OutputTipper)
        qDebug() << "ERROR: unsupported mode";
    if (!mpYX.empty && mode > OutputTipper)
        qDebug() << "ERROR: unsupported mode";
    // Modes past OutputTipper are logged above and measure magnitude as resistivity.
    const OutputMode magMode = mode > OutputTipper ? OutputResistivity : mode;
    const bool noTimes = masks.timeXY.isEmpty() && masks.timeYX.isEmpty();
    for (size_t i = 0; i < n; ++i) {
        const MTOutParams& r = results[i];
        bool kept = !useRobust || masks.robust[i];
        // A segment is kept only if it passes its robust flag and both curves' phase and magnitude
        // ranges, and its time lies in neither curve's exclusions. Both curves get the same
        // opacity: 1 if kept, 0 if rejected.
        kept = kept && angleIsRange(CurveXY, r, mpXY) && angleIsRange(CurveYX, r, mpYX) &&
               radiusIsInRange(CurveXY, magMode, r, mpXY) && radiusIsInRange(CurveYX, magMode, r, mpYX);
        if (kept && !noTimes) {
            // The time is converted to quint64, dropping any fraction; storeEvaluation calls this
            // only with at least n times.
            const quint64 t = quint64(times[int(i)]);
            kept = !timeIsExcluded(t, masks.timeXY) && !timeIsExcluded(t, masks.timeYX);
        }
        const double opacity = kept ? 1.0 : 0.0;
        xy.append(opacity);
        yx.append(opacity);
        keep.push_back(kept);
    }
}

bool VTMask::storeEvaluation(double freq, const FreqMaskData& masks, const QVector<double>& times,
                             const std::vector<MTOutParams>& results, quint64 crossPowerCount, OutputMode mode,
                             MaskEvaluation* out) {
    // Writes happen under the mutex that the per-frequency accessors also take.
    QMutexLocker lock(&m_mutex);
    const int n = int(results.size());
    resetMaskVectors(freq, n);
    QVector<double>& xy = m_xyPointOpacity[freq];
    QVector<double>& yx = m_yxPointOpacity[freq];
    std::vector<bool>& keep = m_keepFlags[freq];
    // Robust flags are stored only when there is one per result, and are cleared otherwise.
    std::vector<bool>& robust = m_robustKeepFlags[freq];
    robust.clear();
    bool applied = true;
    // No results leaves all vectors empty and still reports success.
    if (n != 0) {
        if (quint64(n) != crossPowerCount || times.size() < n) {
            // Masks cannot be applied: keep every segment for display and tell the caller.
            if (quint64(n) != crossPowerCount)
                qWarning() << "ERROR: cpOut result incorrect!";
            else
                qWarning() << "Fewer segment times than results at" << freq << "Hz; masks not applied.";
            // The fallback vectors are sized to crossPowerCount when it differs from the result
            // count, else to the result count. For example, 120 results against 118 crosspowers
            // give 118 ones and return false.
            const int count = int(crossPowerCount != quint64(n) ? crossPowerCount : quint64(n));
            xy.fill(1.0, count);
            yx.fill(1.0, count);
            keep.assign(size_t(count), true);
            applied = false;
        } else {
            evaluateSegments(masks, times, results, mode, xy, yx, keep);
            if (masks.robust.size() == size_t(n))
                robust = masks.robust;
        }
    }
    // out receives copies made while the lock is held.
    if (out) {
        out->xyOpacity = xy;
        out->yxOpacity = yx;
        out->keepFlags = keep;
        out->robustKeepFlags = robust;
    }
    return applied;
}

FreqMaskData VTMask::freqMaskData(const QModelIndex& group, double freq) const {
    // A frequency absent from the group yields default-constructed masks.
    FreqMaskData d;
    const QModelIndex f = findFreq(group, freq);
    if (!f.isValid())
        return d;
    const QModelIndex xy = m_model->index(0, 0, f);
    const QModelIndex yx = m_model->index(1, 0, f);
    d.mpXY = rangeOf(xy.data(MPDataRole));
    d.mpYX = rangeOf(yx.data(MPDataRole));
    d.timeXY = timesOf(xy.data(TimeDataRole));
    d.timeYX = timesOf(yx.data(TimeDataRole));
    // Robust flags are read from the XY curve, where newMaskGroup stores them.
    d.robust = robustOf(xy.data(RobustDataRole));
    return d;
}

// Copies the masks of every frequency in a group into plain values, so the snapshot overload of
// refreshMasksForFreq can evaluate without reading the model. A repeated frequency keeps its first
// row's data.
MaskSnapshot VTMask::snapshot(const QModelIndex& group) const {
    MaskSnapshot s;
    if (!isGroup(group))
        return s;
    for (int r = 0; r < m_model->rowCount(group); ++r) {
        const double freq = m_model->index(r, 0, group).data(FrequencyRole).toDouble();
        if (!s.frequencies.contains(freq))
            s.frequencies.insert(freq, freqMaskData(group, freq));
    }
    return s;
}

bool VTMask::refreshMasksForFreq(const double& freq, QVector<double> times, const std::vector<MTOutParams>& results,
                                 quint64 crossPowerCount, OutputMode mode, const QModelIndex& group,
                                 MaskEvaluation* out) {
    FreqMaskData masks;
    // Masks are read only when the results match the crosspower count; otherwise storeEvaluation
    // keeps every segment anyway. An invalid group means the selected group of mode.
    if (!results.empty() && quint64(results.size()) == crossPowerCount) {
        const QModelIndex g = group.isValid() ? group : getSelectedIndex(mode);
        if (isGroup(g))
            masks = freqMaskData(g, freq);
    }
    return storeEvaluation(freq, masks, times, results, crossPowerCount, mode, out);
}

bool VTMask::refreshMasksForFreq(const double& freq, const QVector<double>& times,
                                 const std::vector<MTOutParams>& results, quint64 crossPowerCount, OutputMode mode,
                                 const MaskSnapshot& snapshot, MaskEvaluation* out) {
    // Uses masks captured earlier by snapshot(); the model is not read here.
    return storeEvaluation(freq, snapshot.at(freq), times, results, crossPowerCount, mode, out);
}

// Drops every cached evaluation and resets the current frequency to 0.
void VTMask::flush() {
    QMutexLocker lock(&m_mutex);
    m_xyPointOpacity.clear();
    m_yxPointOpacity.clear();
    m_keepFlags.clear();
    m_robustKeepFlags.clear();
    m_currentFrequency = 0.0;
}

// Each accessor returns a copy taken under the mutex. A frequency never evaluated, or not equal to
// a stored key, gives an empty result.
QVector<double> VTMask::xyPointOpacity(double freq) const {
    QMutexLocker lock(&m_mutex);
    return m_xyPointOpacity.value(freq);
}

QVector<double> VTMask::yxPointOpacity(double freq) const {
    QMutexLocker lock(&m_mutex);
    return m_yxPointOpacity.value(freq);
}

std::vector<bool> VTMask::keepFlags(double freq) const {
    QMutexLocker lock(&m_mutex);
    return m_keepFlags.value(freq);
}

std::vector<bool> VTMask::robustKeepFlags(double freq) const {
    QMutexLocker lock(&m_mutex);
    return m_robustKeepFlags.value(freq);
}
