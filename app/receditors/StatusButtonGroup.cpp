/*
 * Keeps one of three radio buttons checked to show an item status. The constructor wires each
 * button's toggle to emit selectionChanged with the status read back by getStatus. setStatus
 * checks the matching button, and uncheckAll clears all three.
 */
#include "receditors/StatusButtonGroup.h"

#include "ui_StatusButtonGroup.h"

#include <QDebug>

StatusButtonGroup::StatusButtonGroup(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::StatusButtonGroup>()) {
    ui->setupUi(this);
    // Registers ItemStatus with Qt's type system so it can be carried as a signal argument.
    qRegisterMetaType<ItemStatus>("ItemStatus");
    for (QRadioButton* b : {ui->radioApproved, ui->radioUndefined, ui->radioRejected})
        connect(b, &QRadioButton::toggled, this, [this] { emit selectionChanged(getStatus()); });
}

StatusButtonGroup::~StatusButtonGroup() = default;

ItemStatus StatusButtonGroup::getStatus() const {
    if (ui->radioApproved->isChecked())
        return ITEM_APPROVED;
    if (ui->radioRejected->isChecked())
        return ITEM_REJECTED;
    return ITEM_UNAPPROVED;
}

void StatusButtonGroup::setStatus(ItemStatus status) {
    switch (status) {
    case ITEM_UNAPPROVED: ui->radioUndefined->setChecked(true); break;
    case ITEM_APPROVED: ui->radioApproved->setChecked(true); break;
    case ITEM_REJECTED: ui->radioRejected->setChecked(true); break;
    default: qWarning() << "undefined item status"; break;
    }
}

void StatusButtonGroup::uncheckAll() {
    // Auto-exclusive radio buttons refuse to be all unchecked; lift it for the moment.
    for (QRadioButton* b : {ui->radioApproved, ui->radioRejected, ui->radioUndefined}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}
