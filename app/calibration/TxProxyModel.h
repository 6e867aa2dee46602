#pragma once

#include <QSortFilterProxyModel>

class TransmitterModel;

// The selectable JEX units and, under each, the selectable transmitters of the chosen
// survey techniques (1 MT, 2 CSAMT, 4 TDEM), sorted by rank.
class TxProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    TxProxyModel(TransmitterModel* source, QObject* parent = nullptr);

    void setSourceModel(TransmitterModel* source);
    void setTechniqueFilter(quint64 mask, bool invalidateNow);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    quint64 m_techniqueFilter = 2;
};
