#pragma once

#include <QSortFilterProxyModel>

class ChildProxyModel;
class StackRejectionModel;

// The accepted stacks of one transmitter frequency in the workbench that was current when the
// proxy was made, in stack order. It does not follow toggles by itself: the owner re-filters.
class FreqFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    FreqFilterProxy(StackRejectionModel* model, QObject* parent = nullptr);

    void setFreqFilter(float frequency);
    float freqFilter() const { return m_frequency; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ChildProxyModel* m_stacks;
    float m_frequency = 0.0f;
};
