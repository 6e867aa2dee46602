/*
 * Maps the VTMask's flat group model onto four list views: workbenches, robust filters, mag/phase
 * masks and time masks. Each view's row 0 stands for source row 0. Rows 1 onward follow ascending
 * ids, taken from the sorted QMap indexes that buildIndex fills. Workbench ids map to their first
 * source row, while mask ids map to the rows of the selected workbench that use them. Every edit
 * that changes the model (selectRow, addNewRow, removeRow) ends with buildIndex. The indexes are
 * rebuilt after each edit and selectionChanged is emitted only from updateSelections, so a caller
 * must use the indexes only as they stand after the last rebuild. The loops and the default names
 * take the mask kinds to be 1 to 3, following CPWorkbench.
 */
#include "sites/CPModelMapper.h"

#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"

#include <QDebug>

#include <algorithm>
#include <functional>

namespace {
// Default names, indexed by view type, with workbench at index 0.
const char* const defaultWords[4] = {"Workbench", "Robust Filter", "Mag/Phase Mask", "Time Mask"};
}

CPModelMapper::CPModelMapper(VTMask* mask, QObject* parent)
    : QObject(parent), m_mask(mask), m_model(mask ? mask->model() : nullptr) {
    buildIndex();
}

// The model role that holds a row's id for a view; -1 for a value outside the four types.
int CPModelMapper::idRoleOf(CPViewType type) {
    switch (type) {
    case CPWorkbench:
        return WorkbenchIdRole;
    case CPRobustFilter:
        return RobustIdRole;
    case CPMagPhaseMask:
        return MPIdRole;
    case CPTimeMask:
        return TimeIdRole;
    }
    return -1;
}

// Null for the workbench view, which keeps its own index of ids to single rows.
const QMap<unsigned, QList<int>>* CPModelMapper::maskMap(CPViewType type) const {
    switch (type) {
    case CPRobustFilter:
        return &m_robustIndex;
    case CPMagPhaseMask:
        return &m_mpIndex;
    case CPTimeMask:
        return &m_timeIndex;
    default:
        return nullptr;
    }
}

// Resets every index and selection to -1 before reading the model, so a missing mask or model
// leaves all views with only row 0.
void CPModelMapper::buildIndex() {
    m_workbenchIndex.clear();
    m_robustIndex.clear();
    m_mpIndex.clear();
    m_timeIndex.clear();
    m_combinations.clear();
    for (int& r : m_selectedRow)
        r = -1;
    if (!m_mask || !m_model)
        return;
    m_currentOutputMode = m_mask->currentOutputMode();
    const unsigned selected = m_mask->getSelectedWorkbenchID(m_currentOutputMode);
    // Row 0 is the default group and stays out of every index.
    for (int r = 1; r < m_model->rowCount(); ++r) {
        const QModelIndex i = m_model->index(r, 0);
        const unsigned wb = i.data(WorkbenchIdRole).toUInt();
        if (m_filterByOutputMode && OutputMode(i.data(OutputModeRole).toUInt()) != m_currentOutputMode)
            continue;
        // Only a workbench's first row is recorded, so a workbench whose rows start at source row
        // 4 maps to 4 however many rows follow.
        if (!m_workbenchIndex.contains(wb))
            m_workbenchIndex.insert(wb, r);
        // Mask indexes and combinations are built from the selected workbench's rows alone.
        if (wb != selected)
            continue;
        const unsigned ids[3] = {i.data(RobustIdRole).toUInt(), i.data(MPIdRole).toUInt(), i.data(TimeIdRole).toUInt()};
        m_combinations.insert(r, {ids[0], ids[1], ids[2]});
        QMap<unsigned, QList<int>>* maps[3] = {&m_robustIndex, &m_mpIndex, &m_timeIndex};
        // An id of 0 means the group has no mask of that kind, and it is not indexed.
        for (int k = 0; k < 3; ++k)
            if (ids[k] != 0)
                (*maps[k])[ids[k]].append(r);
    }
    updateSelections(false);
    emit mappingChanged();
}

// Brings the selected rows in line with the mask's selected workbench and group, and with
// emitSignals emits selectionChanged for each row that changed.
void CPModelMapper::updateSelections(bool emitSignals) {
    if (!m_mask || !m_model)
        return;
    const unsigned w = m_mask->getSelectedWorkbenchID(m_currentOutputMode);
    bool workbenchChanged = false;
    // Workbench id 0 is row 0. An id missing from the index gives -1, and the workbench selection
    // is then left as it was.
    const int i = w == 0 ? 0 : findWorkbenchRow(w);
    if (i >= 0 && i != m_selectedRow[CPWorkbench]) {
        m_selectedRow[CPWorkbench] = i;
        // The output mode and rotation come from the first row of the selected workbench, or from
        // row 0 for the default.
        const QModelIndex first = m_model->index(i == 0 ? 0 : m_workbenchIndex.value(w), 0);
        m_currentOutputMode = OutputMode(first.data(OutputModeRole).toUInt());
        m_rotationAngle = first.data(RotationRole).toDouble();
        m_rotation = first.data(RotationTypeRole).toInt();
        if (emitSignals)
            emit selectionChanged(i, CPWorkbench);
        workbenchChanged = true;
    }
    const QModelIndex g = m_mask->getSelectedIndex(m_currentOutputMode);
    for (CPViewType type : {CPRobustFilter, CPMagPhaseMask, CPTimeMask}) {
        const unsigned id = g.data(idRoleOf(type)).toUInt();
        const int j = id == 0 ? 0 : findMaskRow(id, *maskMap(type));
        if (j < 0)
            continue;
        // A new workbench re-emits every mask row, even one whose number did not change, because
        // the same number may now mean a different mask.
        if (j != m_selectedRow[type] || workbenchChanged) {
            m_selectedRow[type] = j;
            if (emitSignals)
                emit selectionChanged(j, type);
        }
    }
}

int CPModelMapper::getRowCount(CPViewType type) const {
    if (type == CPWorkbench)
        return m_workbenchIndex.size() + 1;
    const auto* map = maskMap(type);
    return map ? map->size() + 1 : 0;
}

int CPModelMapper::getColCount(CPViewType type) const {
    return type == CPRobustFilter ? 3 : 2;
}

int CPModelMapper::getSelectedRow(CPViewType type) const {
    return type >= CPWorkbench && type <= CPTimeMask ? m_selectedRow[type] : 0;
}

// Maps a top-level source index to its row in a view. An id the view does not index maps to row 0,
// while an invalid index, a child index or an unknown type gives -1.
QPair<int, int> CPModelMapper::getProxyPos(const QModelIndex& source, CPViewType type) const {
    const int role = idRoleOf(type);
    if (!source.isValid() || source.parent().isValid() || role < 0)
        return {-1, source.column()};
    const unsigned id = source.sibling(source.row(), 0).data(role).toUInt();
    const int row = findRowByID(type, id);
    return {row < 0 ? 0 : row, source.column()};
}

QModelIndex CPModelMapper::getSrcPos(int row, int column, CPViewType type) const {
    if (!m_model || row < 0 || row >= getRowCount(type))
        return QModelIndex();
    if (row == 0)
        return m_model->index(0, column);
    if (type == CPWorkbench)
        return m_model->index((m_workbenchIndex.constBegin() + (row - 1)).value(), column);
    const auto* map = maskMap(type);
    if (!map)
        return QModelIndex();
    // A mask row maps to the first source row that uses its id.
    return m_model->index((map->constBegin() + (row - 1)).value().first(), column);
}

int CPModelMapper::findRowByID(CPViewType type, unsigned id) const {
    if (type == CPWorkbench)
        return findWorkbenchRow(id);
    const auto* map = maskMap(type);
    return map ? findMaskRow(id, *map) : -1;
}

// The view row of an id is its position among the sorted ids plus one. With ids {3, 7, 9}, id 7 is
// row 2 and id 4 gives -1.
int CPModelMapper::findWorkbenchRow(unsigned id) const {
    if (id == 0)
        return 0;
    const auto it = m_workbenchIndex.constFind(id);
    return it == m_workbenchIndex.constEnd() ? -1 : 1 + int(std::distance(m_workbenchIndex.constBegin(), it));
}

int CPModelMapper::findMaskRow(unsigned id, const QMap<unsigned, QList<int>>& map) {
    if (id == 0)
        return 0;
    const auto it = map.constFind(id);
    return it == map.constEnd() ? -1 : 1 + int(std::distance(map.constBegin(), it));
}

// Picking the current row does nothing and returns false. Any other pick returns true once the
// mask has selected the target group and the indexes have been rebuilt.
bool CPModelMapper::selectRow(int row, CPViewType type) {
    if (!m_mask || type < CPWorkbench || type > CPTimeMask)
        return false;
    if (row == m_selectedRow[type])
        return false;
    const QModelIndex t = getSrcPos(row, 0, type);
    QModelIndex target;
    if (type == CPWorkbench) {
        target = t;
    } else if (t.isValid()) {
        // For a mask view the target group pairs the picked mask with the two other kinds as
        // currently selected; a selected row 0 gives id 0.
        unsigned wanted[3];
        QModelIndex sources[3];
        for (int k = 0; k < 3; ++k) {
            const CPViewType kind = CPViewType(k + 1);
            sources[k] = kind == type ? t : getSrcPos(m_selectedRow[kind], 0, kind);
            wanted[k] = sources[k].data(idRoleOf(kind)).toUInt();
        }
        // An existing row of the selected workbench with exactly these three ids is reused.
        for (auto it = m_combinations.constBegin(); it != m_combinations.constEnd(); ++it)
            if (it.value() == QList<unsigned>{wanted[0], wanted[1], wanted[2]}) {
                target = m_model->index(it.key(), 0);
                break;
            }
        // When no row has this combination, the mask builds a new group from the three source
        // rows.
        if (!target.isValid())
            target = m_mask->newMaskGroup(sources[0], sources[1], sources[2], m_currentOutputMode);
    }
    if (!target.isValid())
        return false;
    m_currentOutputMode = OutputMode(target.data(OutputModeRole).toUInt());
    if (!m_mask->selectMaskGroup(target, OutputNone))
        return false;
    buildIndex();
    return true;
}

// Keys arrive in ascending order, so this is one past the largest id: {1, 2, 5} gives 6 and an
// empty list gives 1.
unsigned CPModelMapper::nextAvailableID(const QList<unsigned>& ids) {
    return ids.isEmpty() ? 1 : ids.last() + 1;
}

bool CPModelMapper::addNewRow(QString name, const QMap<int, QVariant>& data, CPViewType type) {
    if (!m_mask || type < CPWorkbench || type > CPTimeMask)
        return false;
    // Masks can be added only under an edited workbench, meaning one selected at a row above 0.
    if (type != CPWorkbench && m_selectedRow[CPWorkbench] <= 0) {
        qWarning() << "Cannot add row to unedited workbench";
        return false;
    }
    const QList<unsigned> ids = type == CPWorkbench ? m_workbenchIndex.keys() : maskMap(type)->keys();
    const unsigned id = nextAvailableID(ids);
    const QString word = QString::fromLatin1(defaultWords[type]);
    if (name.isEmpty())
        name = word;
    // An empty name, or exactly the default word, gets a number one past the current count. With
    // two robust filters it becomes "Robust Filter 3", whatever id is chosen.
    if (name == word)
        name += QStringLiteral(" %1").arg(ids.size() + 1);
    const QModelIndex created = m_mask->newMaskGroup(id, name, data, type, OutputNone);
    if (!created.isValid())
        return false;
    m_mask->selectMaskGroup(created, OutputNone);
    // A new workbench's output mode, when given, becomes current so that buildIndex reads the
    // selection under that mode.
    if (type == CPWorkbench && data.contains(OutputModeRole))
        m_currentOutputMode = OutputMode(data.value(OutputModeRole).toUInt());
    buildIndex();
    return true;
}

// Row 0, the default, cannot be removed. A failed model removal returns false without rebuilding
// the indexes.
bool CPModelMapper::removeRow(int row, CPViewType type) {
    if (!m_mask || row <= 0 || row >= getRowCount(type) || type < CPWorkbench || type > CPTimeMask)
        return false;
    bool ok = true;
    if (type == CPWorkbench) {
        // The id is taken before selectRow, which rebuilds the index and would shift the row
        // numbers.
        const unsigned id = (m_workbenchIndex.constBegin() + (row - 1)).key();
        if (row == m_selectedRow[CPWorkbench])
            selectRow(0, CPWorkbench);
        const int first = m_workbenchIndex.value(id, 0);
        if (first <= 0) {
            qWarning() << "Trying to revmove an invalid row, aborting";
            return false;
        }
        // The workbench's rows are taken to run from its first row up to the next workbench's
        // first row, or to the model's end. With first rows 1, 4 and 6, removing the one at 4
        // removes rows 4 and 5.
        int end = m_model->rowCount();
        for (int start : m_workbenchIndex)
            if (start > first)
                end = std::min(end, start);
        ok = m_model->removeRows(first, end - first);
    } else {
        const unsigned id = (maskMap(type)->constBegin() + (row - 1)).key();
        if (row == m_selectedRow[type])
            selectRow(0, type);
        // Only rows of the selected workbench use the mask, since buildIndex indexes no others.
        const QList<int> users = maskMap(type)->value(id);
        QList<int> doomed;
        for (int r : users) {
            bool keep = false;
            for (CPViewType other : {CPRobustFilter, CPMagPhaseMask, CPTimeMask}) {
                if (other == type)
                    continue;
                const unsigned otherId = m_model->index(r, 0).data(idRoleOf(other)).toUInt();
                // A row is kept when one of its other masks is used by that row alone. Removing
                // the row would lose that mask, so this kind is set to unedited in it instead.
                if (otherId != 0 && maskMap(other)->value(otherId).size() == 1) {
                    keep = true;
                    break;
                }
            }
            if (keep)
                m_mask->setToUnedited(m_model->index(r, 0), type);
            else
                doomed.append(r);
        }
        // Removed from the highest row down so that each removal leaves the lower row numbers
        // still valid.
        std::sort(doomed.begin(), doomed.end(), std::greater<int>());
        for (int r : doomed)
            if (!(ok = m_model->removeRow(r)))
                break;
    }
    if (!ok)
        return false;
    buildIndex();
    return true;
}

QVariant CPModelMapper::getCurMaskData(CPViewType type, CurveType curve, double frequency) const {
    if (type < CPRobustFilter || type > CPTimeMask) {
        qWarning() << "Getting mask data for WORKBENCH or FILTER_ROBUST is not supported";
        return QVariant();
    }
    // The data role is counted from RobustDataRole by mask kind, so the three kinds take three
    // roles in a row.
    return m_mask->getCurrentMaskData(curve, RobustDataRole + (type - 1), frequency, m_currentOutputMode);
}

bool CPModelMapper::modifyCurMaskData(CPViewType type, CurveType curve, const QVariant& value, double frequency) {
    const auto* map = maskMap(type);
    if (!map || m_selectedRow[type] < 1)
        return false;
    const unsigned id = (map->constBegin() + (m_selectedRow[type] - 1)).key();
    // The change goes to every group row of the selected workbench that shares the selected mask
    // id.
    for (int r : map->value(id))
        m_mask->modifyMaskData(curve, m_model->index(r, 0), RobustDataRole + (type - 1), value, frequency, true);
    return true;
}

bool CPModelMapper::modifyCurMaskName(CPViewType type, const QVariant& name) {
    if (type == CPWorkbench) {
        // A workbench name is written to every row of the selected workbench, the rows kept in
        // combinations.
        for (int r : m_combinations.keys())
            m_model->setData(m_model->index(r, 0), name, WorkbenchNameRole);
        return true;
    }
    const auto* map = maskMap(type);
    if (!map || m_selectedRow[type] < 1)
        return false;
    const unsigned id = (map->constBegin() + (m_selectedRow[type] - 1)).key();
    // A mask's name role is taken to be the role just after its id role.
    for (int r : map->value(id))
        m_model->setData(m_model->index(r, 0), name, idRoleOf(type) + 1);
    return true;
}

void CPModelMapper::setFilteringByOutMode(OutputMode, bool) {
    qWarning() << "setFilteringByOutMode is not supported yet";
}
