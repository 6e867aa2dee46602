#pragma once

#include "plots/CurveType.h"
#include "plots/OutputMode.h"
#include "sites/CPViewType.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QVariant>

class QAbstractItemModel;
class VTMask;

// Shows a site's flat list of mask groups as four lists: the workbenches, and the selected
// workbench's robust filters, magnitude/phase masks and time masks. Row 0 of each list stands
// for mask-model row 0 (no workbench or no mask of that kind). List operations become mask-group
// operations; every change ends with a rebuild (mappingChanged).
class CPModelMapper : public QObject {
    Q_OBJECT
public:
    CPModelMapper(VTMask* mask, QObject* parent = nullptr);

    VTMask* mask() const { return m_mask; }
    QAbstractItemModel* model() const { return m_model; }
    OutputMode currentOutputMode() const { return m_currentOutputMode; }
    double rotationAngle() const { return m_rotationAngle; }
    int rotation() const { return m_rotation; }

    void buildIndex();
    void updateSelections(bool emitSignals);
    int getRowCount(CPViewType type) const;
    int getColCount(CPViewType type) const;
    int getSelectedRow(CPViewType type) const;
    QPair<int, int> getProxyPos(const QModelIndex& source, CPViewType type) const;
    QModelIndex getSrcPos(int row, int column, CPViewType type) const;
    int findRowByID(CPViewType type, unsigned id) const;
    int findWorkbenchRow(unsigned id) const;
    static int findMaskRow(unsigned id, const QMap<unsigned, QList<int>>& map);
    bool selectRow(int row, CPViewType type);
    bool addNewRow(QString name, const QMap<int, QVariant>& data, CPViewType type);
    static unsigned nextAvailableID(const QList<unsigned>& ids);
    bool removeRow(int row, CPViewType type);
    QVariant getCurMaskData(CPViewType type, CurveType curve, double frequency) const;
    bool modifyCurMaskData(CPViewType type, CurveType curve, const QVariant& value, double frequency);
    bool modifyCurMaskName(CPViewType type, const QVariant& name);
    void setFilteringByOutMode(OutputMode mode, bool on);

signals:
    void mappingChanged();
    void selectionChanged(int row, CPViewType type);

private:
    const QMap<unsigned, QList<int>>* maskMap(CPViewType type) const;
    static int idRoleOf(CPViewType type);

    VTMask* m_mask = nullptr;
    QAbstractItemModel* m_model = nullptr;
    bool m_filterByOutputMode = false;
    OutputMode m_currentOutputMode = OutputResistivity;
    double m_rotationAngle = 0.0;
    int m_rotation = 0;
    int m_selectedRow[4] = {-1, -1, -1, -1};
    QMap<unsigned, int> m_workbenchIndex;
    QMap<unsigned, QList<int>> m_robustIndex, m_mpIndex, m_timeIndex;
    QMap<int, QList<unsigned>> m_combinations;
};
