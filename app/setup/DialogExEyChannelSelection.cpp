/*
 * A dialog where the user picks one electric channel in each of two radio-button columns, e1 and
 * e2, which are read back as Ex and Ey. setRow must be called first: it maps the recording's
 * channel-presence columns onto the buttons' visibility, wires both groups to radioButtonChecked
 * and disables OK. Each click disables the button with the same id in the other column, so one
 * channel cannot serve as both. OK turns on once both columns have a choice, and the tags given to
 * disableChannels stay disabled throughout.
 */
#include "setup/DialogExEyChannelSelection.h"

#include "ui_DialogExEyChannelSelection.h"

#include "common/RecordingDataCol.h"
#include "setup/ProcSetupProxyModel.h"

#include <QDataWidgetMapper>
#include <QPushButton>

DialogExEyChannelSelection::DialogExEyChannelSelection(QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogExEyChannelSelection) {
    ui->setupUi(this);
}

DialogExEyChannelSelection::~DialogExEyChannelSelection() {
    delete ui;
}

// The tag is the first two letters of the button's object name, upper-cased; with nothing checked
// the button is null and the tag is an empty string.
QString DialogExEyChannelSelection::tagOf(const QAbstractButton* button) {
    return button ? button->objectName().left(2).toUpper() : QString();
}

void DialogExEyChannelSelection::setRow(ProcSetupProxyModel* model, int row) {
    mapper = new QDataWidgetMapper(this);
    mapper->setModel(model);
    // Auto-assigned button ids run -2, -3, … so id -2 - i maps to column HasE1 + i, and a button
    // is hidden when the recording lacks that channel; both groups rely on the same id layout.
    for (int i = 0; i < 5; ++i) {
        mapper->addMapping(ui->e1ButtonGroup->button(-2 - i), RecordingDataCol::HasE1 + i, "visible");
        mapper->addMapping(ui->e2ButtonGroup->button(-2 - i), RecordingDataCol::HasE1 + i, "visible");
    }
    connect(ui->e1ButtonGroup, &QButtonGroup::idClicked, this,
            &DialogExEyChannelSelection::radioButtonChecked, Qt::UniqueConnection);
    connect(ui->e2ButtonGroup, &QButtonGroup::idClicked, this,
            &DialogExEyChannelSelection::radioButtonChecked, Qt::UniqueConnection);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    mapper->setCurrentIndex(row);
    adjustSize();
}

// Re-enables the rest of the opposite column, which releases the lock left by an earlier pick, but
// never the buttons whose tags were excluded.
void DialogExEyChannelSelection::syncColumn(QButtonGroup* opposite, int id) {
    for (QAbstractButton* b : opposite->buttons()) {
        const QString tag = tagOf(b);
        if (opposite->id(b) == id)
            b->setEnabled(false);
        else if (tag != excludedEx && tag != excludedEy)
            b->setEnabled(true);
    }
}

void DialogExEyChannelSelection::radioButtonChecked(int id) {
    auto* group = qobject_cast<QButtonGroup*>(sender());
    if (group == ui->e1ButtonGroup)
        syncColumn(ui->e2ButtonGroup, id);
    else if (group == ui->e2ButtonGroup)
        syncColumn(ui->e1ButtonGroup, id);
    // OK is only ever switched on here, never back off.
    if (ui->e1ButtonGroup->checkedButton() && ui->e2ButtonGroup->checkedButton())
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

QString DialogExEyChannelSelection::getSelectedEx() {
    return tagOf(ui->e1ButtonGroup->checkedButton());
}

QString DialogExEyChannelSelection::getSelectedEy() {
    return tagOf(ui->e2ButtonGroup->checkedButton());
}

void DialogExEyChannelSelection::disableChannels(QString ex, QString ey) {
    excludedEx = std::move(ex);
    excludedEy = std::move(ey);
    for (QAbstractButton* b : ui->e1ButtonGroup->buttons()) {
        const QString tag = tagOf(b);
        if (tag == excludedEx || tag == excludedEy) {
            b->setEnabled(false);
            if (QAbstractButton* twin = ui->e2ButtonGroup->button(ui->e1ButtonGroup->id(b)))
                twin->setEnabled(false);
        }
    }
}
