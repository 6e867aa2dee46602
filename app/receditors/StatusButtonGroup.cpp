#include "receditors/StatusButtonGroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

StatusButtonGroup::StatusButtonGroup(QWidget* parent) : QWidget(parent) {
    approved = new QRadioButton(tr("Approved"), this);
    approved->setObjectName(QStringLiteral("approvedBtn"));
    unapproved = new QRadioButton(tr("Unapproved"), this);
    unapproved->setObjectName(QStringLiteral("unapprovedBtn"));
    rejected = new QRadioButton(tr("Rejected"), this);
    rejected->setObjectName(QStringLiteral("rejectedBtn"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton* b : {approved, unapproved, rejected}) {
        layout->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { emit selectionChanged(getStatus()); });
    }
    layout->addStretch();
}

QRadioButton* StatusButtonGroup::buttonFor(int status) const {
    switch (status) {
    case ITEM_APPROVED: return approved;
    case ITEM_REJECTED: return rejected;
    case ITEM_UNAPPROVED: return unapproved;
    default: return nullptr;
    }
}

ItemStatus StatusButtonGroup::getStatus() const {
    if (approved->isChecked())
        return ITEM_APPROVED;
    if (rejected->isChecked())
        return ITEM_REJECTED;
    return ITEM_UNAPPROVED;
}

void StatusButtonGroup::setStatusValue(int status) {
    if (QRadioButton* b = buttonFor(status))
        b->setChecked(true);
    else
        uncheckAll();
}

void StatusButtonGroup::uncheckAll() {
    // Auto-exclusive radio buttons refuse to be all unchecked; lift it for the moment.
    for (QRadioButton* b : {approved, unapproved, rejected}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}
