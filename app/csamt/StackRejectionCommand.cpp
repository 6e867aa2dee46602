/*
 * Records the old and new accept flag of one stack together with the id of its workbench, and
 * replays either value through apply.
 */
#include "csamt/StackRejectionCommand.h"

#include "csamt/StackRejectionModel.h"

StackRejectionCommand::StackRejectionCommand(const QModelIndex& index, const QVariant& newValue,
                                             StackRejectionModel* model)
    : m_model(model), m_oldValue(index.model() ? index.data(Qt::DisplayRole) : QVariant()), m_newValue(newValue),
      m_row(index.row()), m_column(index.column()), m_parentRow(index.model() ? index.parent().row() : -1),
      m_workbenchId(-1) {
    const QModelIndex workbench = index.parent();
    if (index.model() && workbench.isValid())
        m_workbenchId = workbench.sibling(workbench.row(), StackRejectionModel::WbName).data(Qt::UserRole).toInt();
    // With row 2 and frequency 8, the text reads "Stack 3 - 8[Hz]", prefixed by ACCEPTED or
    // REJECTED according to the new value.
    const QString text = QStringLiteral("Stack %1 - %3[Hz]")
                             .arg(m_row + 1)
                             .arg(model ? double(model->frequencyAt(m_row)) : 0.0);
    setText((newValue.toBool() ? QStringLiteral("ACCEPTED: ") : QStringLiteral("REJECTED: ")) + text);
}

StackRejectionCommand::~StackRejectionCommand() = default;

void StackRejectionCommand::undo() {
    apply(m_oldValue);
}

void StackRejectionCommand::redo() {
    apply(m_newValue);
}

// Does nothing when there is no model, no workbench id, or no workbench with that id any more.
void StackRejectionCommand::apply(const QVariant& value) {
    if (!m_model || m_workbenchId < 0)
        return;
    const QModelIndex parent = m_model->indexByID(unsigned(m_workbenchId), StackRejectionModel::WbName);
    if (!parent.isValid())
        return;
    const QModelIndex target = m_model->index(m_row, m_column, parent);
    m_model->setStackFlag(target, value.toBool());
}
