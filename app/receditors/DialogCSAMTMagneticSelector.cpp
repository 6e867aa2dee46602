#include "receditors/DialogCSAMTMagneticSelector.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingProxyModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

DialogCSAMTMagneticSelector::DialogCSAMTMagneticSelector(RecordingProxyModel* m, QPersistentModelIndex recording,
                                                         SensorProxyModel*, const QString&, QWidget* parent)
    : QDialog(parent), model(m) {
    setWindowTitle(tr("Magnetic Source"));
    recordings = new QComboBox(this);
    recordings->setObjectName(QStringLiteral("recordingCombo"));
    channels = new QComboBox(this);
    channels->setObjectName(QStringLiteral("channelCombo"));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Recording:"), recordings);
    form->addRow(tr("Channel:"), channels);
    form->addRow(buttons);
    for (int r = 0; r < model->rowCount(); ++r)
        recordings->addItem(model->index(r, RecordingDataCol::UniqueID).data().toString());
    connect(recordings, &QComboBox::currentTextChanged, this, [this] { fillChannels(); });
    connect(channels, &QComboBox::currentTextChanged, this, [this](const QString& tag) {
        selectedChannel = tag;
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!tag.isEmpty());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    select(recording.sibling(recording.row(), RecordingDataCol::MagSourceRecording).data().toString(),
           recording.sibling(recording.row(), RecordingDataCol::MagSourceChannel).data().toString());
    fillChannels();
}

void DialogCSAMTMagneticSelector::fillChannels() {
    channels->clear();
    const QModelIndex rec = model->recIndex(recordings->currentText(), 0);
    for (int r = 0; rec.isValid() && r < model->rowCount(rec); ++r)
        if (model->index(r, ChannelDataCols::ChanTypeCol, rec).data().toInt() == 1)
            channels->addItem(model->index(r, ChannelDataCols::ChanTag, rec).data().toString());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(channels->count() > 0);
}

void DialogCSAMTMagneticSelector::select(const QString& recordingId, const QString& tag) {
    const int r = recordings->findText(recordingId);
    if (r >= 0)
        recordings->setCurrentIndex(r);
    const int c = channels->findText(tag);
    if (c >= 0)
        channels->setCurrentIndex(c);
}

QString DialogCSAMTMagneticSelector::getRecSourceId() const { return recordings->currentText(); }
