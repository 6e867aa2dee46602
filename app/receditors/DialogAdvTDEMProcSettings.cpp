/*
 * Edits one recording's windows per decade. The constructor reads the stored value from the
 * WindowsPerDecade column, and accept writes the spin box value back into the recording model,
 * while Cancel leaves the model untouched. An event filter can be attached after construction.
 */
#include "receditors/DialogAdvTDEMProcSettings.h"

#include "ui_DialogAdvTDEMProcSettings.h"

#include "common/RecordingDataCol.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecordingProxyModel.h"

#include "vtlib/base/VtUtils.h"

namespace {
constexpr int kDefaultWindowsPerDecade = 10;
}

DialogAdvTDEMProcSettings::DialogAdvTDEMProcSettings(RecordingProxyModel* m, QPersistentModelIndex recIdx,
                                                     QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogAdvTDEMProcSettings>()), model(m), recording(recIdx) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Advanced TDEM Settings"));
    const int stored = recording.sibling(recording.row(), RecordingDataCol::WindowsPerDecade).data().toInt();
    // A stored 0, which includes an empty cell because toInt gives 0, shows the default of 10
    // instead.
    ui->winPerDecadeSpinbox->setValue(isEqual(stored, 0.0) ? kDefaultWindowsPerDecade : stored);
}

DialogAdvTDEMProcSettings::~DialogAdvTDEMProcSettings() = default;

void DialogAdvTDEMProcSettings::setEventFilter(VtEventFilter* filter) {
    eventFilter = filter;
    applyEventFilter();
}

void DialogAdvTDEMProcSettings::applyEventFilter() {
    if (!eventFilter)
        return;
    ui->winPerDecadeSpinbox->removeEventFilter(eventFilter);
    ui->winPerDecadeSpinbox->installEventFilter(eventFilter);
}

void DialogAdvTDEMProcSettings::accept() {
    // The value is written only while a model is set and the recording's row still exists;
    // otherwise the dialog just closes.
    if (model && recording.isValid())
        model->setData(recording.sibling(recording.row(), RecordingDataCol::WindowsPerDecade),
                       QVariant(ui->winPerDecadeSpinbox->value()), Qt::EditRole);
    QDialog::accept();
}
