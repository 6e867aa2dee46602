#pragma once

#include "sitebrowser/StackedWorkbenchModel.h"

#include "csamt/StackRejectionModel.h"

#include <QPointer>

// The workbench rows of a stack-mask model as the processed-site tree reads them: one flat row
// per workbench with its name and status columns, following the model's rows and signals.
class StackMaskWorkbenchList : public StackedWorkbenchModel {
    Q_OBJECT
public:
    explicit StackMaskWorkbenchList(StackRejectionModel* source, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QModelIndex indexByID(unsigned id, int column) const override;
    unsigned getCurrentWBID() const override;
    QModelIndex getCurrentWBIndex(int column) const override;
    // A mask file that could not be read is not edited (a save would refuse it).
    bool isEditable() const override;
    // The workbenches are keyed by recording and channel (the model's key column).
    QList<quint32> filteredWorkbenchIds(const QString& filter) const override;

    StackRejectionModel* source() const { return m_source; }

private:
    QPointer<StackRejectionModel> m_source;
};
