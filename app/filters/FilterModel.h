#pragma once

#include <QAbstractTableModel>
#include <QList>

class ModelFilterLayer;

// A table of filter layers, one per row; owns its layers.
class FilterModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        NameColumn = 0,           // the layer's name
        LayerColumn = 1,          // the layer pointer
        CriteriaColumn = 2,       // QList<FilterCriterion>
        FirstCriterionColumn = 3, // the first criterion, or the default one
        UseTypeColumn = 4,        // FilterUseType (recording models only)
        PlaceholderColumn = 5,    // bool (recording models only)
        ColumnCount = 6,
    };

    explicit FilterModel(QObject* parent);
    ~FilterModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Display and user role give the same values (see Column).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Appends the layer as the last row and takes ownership.
    bool addFilterLayer(ModelFilterLayer* layer);

    // Deletes the layers of the rows at once. A recording proxy keeps plain pointers to the
    // layers it has installed: whoever removes an installed layer's row must first install
    // another layer (the "None" placeholder of that use type) in its place.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    const QList<ModelFilterLayer*>& layers() const { return m_layers; }

protected:
    bool isValidRow(const QModelIndex& index) const;

    QList<ModelFilterLayer*> m_layers;
};
