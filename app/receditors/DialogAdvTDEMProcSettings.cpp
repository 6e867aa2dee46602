#include "receditors/DialogAdvTDEMProcSettings.h"

#include "recordings/RecordingProxyModel.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

DialogAdvTDEMProcSettings::DialogAdvTDEMProcSettings(RecordingProxyModel*, QPersistentModelIndex, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Advanced TDEM Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
