#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class EntryWindow;
}

// The first window of the program, with its five ways in. Placeholder: the actions of Prepare,
// Field QC, Manage and About are not wired yet; Exit closes the window.
class EntryWindow : public QWidget {
    Q_OBJECT

public:
    explicit EntryWindow(QWidget* parent = nullptr);
    ~EntryWindow() override;

private:
    // Held through a pointer so that other targets can include this header without the form's.
    std::unique_ptr<Ui::EntryWindow> ui;
};
