#pragma once

#include "plots/CurveType.h"
#include "sites/CPViewType.h"

#include <QAbstractProxyModel>
#include <QMap>
#include <QPersistentModelIndex>

class CPModelMapper;

// One of the four lists of a site's masks (workbenches, robust filters, magnitude/phase masks,
// time masks) as a flat item model; every mapping and change goes through the site's mapper.
class CPProxyModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    CPProxyModel(CPModelMapper* mapper, CPViewType type, QObject* parent = nullptr);

    CPModelMapper* mapper() const { return m_mapper; }
    CPViewType viewType() const { return m_type; }

    void setSourceModel(QAbstractItemModel* model) override;
    // Moves the list onto another mapper and its item model, inside one model reset; the old
    // mapper is no longer used.
    void rebind(CPModelMapper* mapper);
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex buddy(const QModelIndex& index) const override { return index; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection& selection) const override;
    QItemSelection mapSelectionToSource(const QItemSelection& selection) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QModelIndex indexByID(unsigned id) const;
    QModelIndex getSelectedIndex() const;
    // Signals a new or removed workbench only once the mapper has made the change.
    bool addRow(const QString& name, const QMap<int, QVariant>& data);
    bool removeRow(const QModelIndex& index);
    QVariant getMaskData(CurveType curve, double frequency) const;
    bool modifyMaskData(CurveType curve, const QVariant& value, double frequency);

signals:
    void selectionChanged(QModelIndex newIndex, QModelIndex prevIndex);
    void wbRowAdded(int id);
    void wbRowRemoved(int id);

public slots:
    void handleOperationClick(const QModelIndex& index);
    void select(const QModelIndex& newSelection, const QModelIndex& prevSelection = QModelIndex());
    void refreshModel();
    void forwardSelectionSignal(int row, CPViewType type);

private:
    CPModelMapper* m_mapper = nullptr;
    CPViewType m_type;
    QPersistentModelIndex m_selected;
    bool m_sourceSet = false;
};
