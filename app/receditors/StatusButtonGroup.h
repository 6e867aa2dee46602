#pragma once

#include "common/ItemStatus.h"

#include <QWidget>

class QRadioButton;

// Approved, unapproved and rejected as three radio buttons. The property "status" binds the
// group to a recording mapper; a user's choice emits selectionChanged.
class StatusButtonGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue WRITE setStatusValue USER true)
public:
    explicit StatusButtonGroup(QWidget* parent = nullptr);

    ItemStatus getStatus() const;
    int statusValue() const { return getStatus(); }
    void setStatusValue(int status);
    // Nothing checked; getStatus then reports unapproved (0).
    void uncheckAll();

signals:
    void selectionChanged(ItemStatus status);

private:
    QRadioButton* buttonFor(int status) const;

    QRadioButton* approved = nullptr;
    QRadioButton* unapproved = nullptr;
    QRadioButton* rejected = nullptr;
};
