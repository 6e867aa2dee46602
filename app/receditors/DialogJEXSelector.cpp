#include "receditors/DialogJEXSelector.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "recordings/RecordingProxyModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

DialogJEXSelector::DialogJEXSelector(RecordingProxyModel* model, QPersistentModelIndex recording, const QString&,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Transmitter Recording"));
    recordings = new QComboBox(this);
    recordings->setObjectName(QStringLiteral("recordingCombo"));
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, RecordingDataCol::RecordingTypeCol).data().toInt() == REC_TYPE_JEX)
            recordings->addItem(model->index(r, RecordingDataCol::UniqueID).data().toString());
    recordings->setCurrentIndex(
        recordings->findText(recording.sibling(recording.row(), RecordingDataCol::TxUserAssignedId).data().toString()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Transmitter:"), recordings);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString DialogJEXSelector::getRecSourceId() const { return recordings->currentText(); }
