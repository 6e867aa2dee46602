#include "receditors/DialogRecordingDetails.h"

#include "common/RecordingDataCol.h"
#include "recordings/RecordingProxyModel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

DialogRecordingDetails::DialogRecordingDetails(RecordingProxyModel* model, QPersistentModelIndex recording,
                                               LayoutMode, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Recording Details"));
    auto* form = new QFormLayout(this);
    using namespace RecordingDataCol;
    for (int col : {UniqueID, InstrumentID, StartTimeText, StopTimeText, Duration, DecimationScheme, FilePath}) {
        const QString name = model->headerData(col, Qt::Horizontal).toString();
        auto* value = new QLabel(recording.sibling(recording.row(), col).data().toString(), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(name + QLatin1Char(':'), value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}
