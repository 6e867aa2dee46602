#pragma once

#include <QAbstractProxyModel>

// Shows the children of one top-level row of a two-level source model (the root child) as a flat
// table with the source's columns. It follows none of the source's signals: an owner that needs
// views to follow the source resets this proxy (setRootChild) or invalidates a proxy above it.
class ChildProxyModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit ChildProxyModel(QObject* parent = nullptr);
    ~ChildProxyModel() override;

    // Switches to the children of another top-level source row; a model reset.
    void setRootChild(int row);
    int rootChild() const { return m_rootChild; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    QModelIndex rootIndex() const;

    int m_rootChild = 0;
};
