#pragma once

#include <QInputDialog>

// Asks for the name of a new group ("Create group", "Group name:"); refuses a blank name with a
// warning and stays open. The name is handed back as typed.
class GroupCreationInputDialog : public QInputDialog {
public:
    explicit GroupCreationInputDialog(QWidget* parent);

    void accept() override;
};
