#pragma once

#include "common/ItemStatus.h"

#include <QWidget>

#include <memory>

namespace Ui {
class StatusButtonGroup;
}

// Approved, unapproved and rejected as three exclusive radio buttons. The property "status"
// binds the group to the recording's status column (stored as a plain number); every toggle
// emits selectionChanged with the status shown at that moment.
class StatusButtonGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue WRITE setStatusValue USER true)
public:
    explicit StatusButtonGroup(QWidget* parent = nullptr);
    ~StatusButtonGroup() override;

    // Approved, else rejected, else unapproved (also with nothing checked).
    ItemStatus getStatus() const;
    // An unknown status is logged and changes nothing.
    void setStatus(ItemStatus status);
    int statusValue() const { return getStatus(); }
    void setStatusValue(int status) { setStatus(static_cast<ItemStatus>(status)); }
    // Nothing checked; getStatus then reports unapproved (0).
    void uncheckAll();

signals:
    void selectionChanged(ItemStatus status);

private:
    std::unique_ptr<Ui::StatusButtonGroup> ui;
};
