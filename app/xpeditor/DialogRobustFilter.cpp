/*
 * Wraps the robust-settings form in a dialog with Create and Cancel buttons; getMetadata reads the
 * form's current values.
 */
#include "xpeditor/DialogRobustFilter.h"

#include "ui_DialogRobustFilter.h"

#include <QPushButton>

DialogRobustFilter::DialogRobustFilter(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogRobustFilter>()) {
    ui->setupUi(this);
    QPushButton* create = ui->robustButtonBox->addButton(tr("Cre&ate"), QDialogButtonBox::AcceptRole);
    ui->robustButtonBox->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    // Create is the default button, so Return accepts.
    create->setDefault(true);
    connect(ui->robustButtonBox, &QDialogButtonBox::accepted, this, &DialogRobustFilter::accept);
    connect(ui->robustButtonBox, &QDialogButtonBox::rejected, this, &DialogRobustFilter::reject);
}

DialogRobustFilter::~DialogRobustFilter() = default;

RobustMetadata DialogRobustFilter::getMetadata() const {
    return ui->widget->getMetadata();
}
