#pragma once

#include <QModelIndex>
#include <QUndoCommand>
#include <QVariant>

class StackRejectionModel;

// One accept/reject decision on one stack, as an entry of its workbench's undo history. It finds
// its workbench again by id (rows move when a workbench above is removed) and the stack by row and
// column, and writes the flag straight into the stack item, so undoing and redoing never make
// further commands. Once its workbench is gone it changes nothing.
class StackRejectionCommand : public QUndoCommand {
public:
    StackRejectionCommand(const QModelIndex& index, const QVariant& newValue, StackRejectionModel* model);
    ~StackRejectionCommand() override;

    void undo() override;
    void redo() override;

private:
    void apply(const QVariant& value);

    StackRejectionModel* m_model;
    QVariant m_oldValue;
    QVariant m_newValue;
    int m_row;
    int m_column;
    int m_parentRow;
    int m_workbenchId; // -1 when the edited index had no workbench
};
