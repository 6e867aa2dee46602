#pragma once

#include <QAbstractItemModel>

class BaseTxItem;

// The JEX units at the top, under each unit the transmitters it can serve. Built once.
class TransmitterModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TransmitterModel(QObject* parent = nullptr);
    ~TransmitterModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    // Display role: the item's column; Qt::UserRole: the item type (1 unit, 2 transmitter).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    BaseTxItem* itemOf(const QModelIndex& index) const;
    BaseTxItem* m_root;
};
