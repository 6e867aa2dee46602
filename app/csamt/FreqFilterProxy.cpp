/*
 * Narrows the stacks of one workbench to those at a given frequency that are marked accepted. A
 * private ChildProxyModel turns the workbench's children into flat rows. It is fixed at
 * construction to the workbench that was current then.
 */
#include "csamt/FreqFilterProxy.h"

#include "csamt/ChildProxyModel.h"
#include "csamt/StackRejectionModel.h"

#include <QtDebug>

FreqFilterProxy::FreqFilterProxy(StackRejectionModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), m_stacks(new ChildProxyModel(this)) {
    m_stacks->setSourceModel(model);
    m_stacks->setRootChild(model->getCurrentWBIndex(StackRejectionModel::WbName).row());
    setSourceModel(m_stacks);
}

void FreqFilterProxy::setFreqFilter(float frequency) {
    m_frequency = frequency;
    invalidate();
}

// Reads the stack's frequency from StackText and its flag from StackAccepted, both from UserRole.
// With the filter at 8, an accepted row at 8 Hz passes, while the same row rejected does not.
bool FreqFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex source = sourceModel()->index(sourceRow, StackRejectionModel::StackText, sourceParent);
    const QVariant accepted =
        sourceModel()->index(sourceRow, StackRejectionModel::StackAccepted, sourceParent).data(Qt::UserRole);
    if (!accepted.isValid()) {
        qWarning() << "Unexpected item type in FreqFilterProxy::filterAcceptsRow";
        return false;
    }
    // NaN never equals: a stack without a usable frequency is in no list.
    if (!(source.data(Qt::UserRole).toFloat() == m_frequency))
        return false;
    return accepted.toBool();
}
