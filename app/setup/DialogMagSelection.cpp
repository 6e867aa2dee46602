/*
 * A dialog that lists one recording's channels that are switched on and whose type value is 1, as
 * "station - instrument - tag" entries in three combo boxes, and lets the user choose Hx, Hy and
 * optionally Hz, plus an azimuth from band 1, band 2 or a manual spin box. The recording is held
 * as a persistent model index whose sibling columns supply azimuths, receiver type and names.
 * checkSelection reruns on every combo or band change and enables OK only when Hx and Hy are both
 * set and differ. The getters recover each choice from the entry text alone.
 */
#include "setup/DialogMagSelection.h"

#include "ui_DialogMagSelection.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

DialogMagSelection::DialogMagSelection(QAbstractItemModel* model, QPersistentModelIndex recording, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogMagSelection), m_model(model), m_recording(std::move(recording)),
      m_mandatory(tr("Hx and Hy")) {
    ui->setupUi(this);
    ui->manualAzimuthSpin->setEnabled(false);
    ui->sameBand1RadioBtn->setChecked(true);

    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    for (QComboBox* box : {ui->hxComboBox, ui->hyComboBox, ui->hzComboBox})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DialogMagSelection::checkSelection);
    connect(ui->sameBand1RadioBtn, &QRadioButton::clicked, this, &DialogMagSelection::checkSelection);
    connect(ui->sameBand2RadioBtn, &QRadioButton::clicked, this, &DialogMagSelection::checkSelection);
    connect(ui->manuallRadioBtn, &QRadioButton::toggled, ui->manualAzimuthSpin, &QWidget::setEnabled);

    // Reads another column of the recording's own row; azimuths come from Qt::UserRole, everything
    // else from the display role.
    const auto rec = [this](int column, int role) { return m_recording.sibling(m_recording.row(), column).data(role); };
    // Example: 12.5 becomes "12.5 °"; the 'g' format with 6 significant digits drops trailing
    // zeros.
    const auto degrees = [](double v) { return QString::number(v, 'g', 6) + QStringLiteral(" \u00B0"); };
    ui->sameBand1RadioBtn->setText(ui->sameBand1RadioBtn->text() + degrees(rec(RC::H1Azimuth, Qt::UserRole).toDouble()));
    ui->sameBand2RadioBtn->setText(ui->sameBand2RadioBtn->text() + degrees(rec(RC::H4Azimuth, Qt::UserRole).toDouble()));

    populateComboBoxes();

    // Only these receivers carry a second magnetic band.
    ui->sameBand2RadioBtn->setVisible(false);
    // For receiver types 4 and 7, band 2 is shown but clickable only when the HasH4H5 column is
    // true.
    const int receiver = rec(RC::RxType, Qt::DisplayRole).toInt();
    if (receiver == 4 || receiver == 7) {
        ui->sameBand2RadioBtn->setVisible(true);
        ui->sameBand2RadioBtn->setEnabled(rec(RC::HasH4H5, Qt::DisplayRole).toBool());
    }
    // m_magneticCount is set by populateComboBoxes, so this must come after it; fewer than two
    // entries keeps the count warning.
    showWarning(m_magneticCount < 2 ? tr("At least two magnetics are required to process!")
                                    : m_mandatory + tr(" are mandatory channels"));
}

DialogMagSelection::~DialogMagSelection() {
    delete ui;
}

QString DialogMagSelection::entryText(const QModelIndex& recording, const QString& tag) const {
    const auto rec = [&recording](int column) { return recording.sibling(recording.row(), column).data().toString(); };
    return rec(RC::StationName) + QStringLiteral(" - ") + rec(RC::InstrumentID) + QStringLiteral(" - ") + tag;
}

void DialogMagSelection::showWarning(const QString& text) {
    ui->warningLbl->setText(text);
    ui->warningIcon->setVisible(true);
    ui->warningLbl->setVisible(true);
}

void DialogMagSelection::populateComboBoxes() {
    QStringList entries;
    if (m_model && m_recording.isValid()) {
        // Channels are children of column 0 of the recording's row, so the parent index is rebuilt
        // at column 0 whatever column m_recording points at.
        const QModelIndex rec = m_model->index(m_recording.row(), 0, m_recording.parent());
        for (int r = 0; r < m_model->rowCount(rec); ++r) {
            const auto chan = [&](int column) { return m_model->index(r, column, rec).data(Qt::UserRole); };
            if (chan(CC::ChanOn).toBool() && chan(CC::ChanTypeCol).toInt() == 1)
                entries << entryText(rec, m_model->index(r, CC::ChanTag, rec).data().toString());
        }
    }
    // Sorting makes the order independent of model rows; since the items carry no data, the choice
    // is later read back from the text only.
    std::sort(entries.begin(), entries.end());
    m_magneticCount = entries.size();
    for (QComboBox* box : {ui->hxComboBox, ui->hyComboBox, ui->hzComboBox}) {
        // With signals blocked, clear, addItems and setCurrentIndex do not trigger checkSelection;
        // index -1 leaves every box empty so the user has to choose.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(-1);
    }
    ui->okBtn->setEnabled(false);
    if (entries.size() < 2)
        showWarning(tr("At least two magnetics are required to process!"));
}

void DialogMagSelection::setChannelLabels(const QString& a, const QString& b) {
    ui->hxLbl->setText(a + QLatin1Char(':'));
    ui->hyLbl->setText(b + QLatin1Char(':'));
    // Stored so that later warnings from checkSelection use these names instead of "Hx and Hy".
    m_mandatory = a + tr(" and ") + b;
    ui->warningLbl->setText(m_mandatory + tr(" are mandatory channels"));
}

void DialogMagSelection::setHzEnabled(bool enabled) {
    ui->label_3->setVisible(enabled);
    ui->hzComboBox->setVisible(enabled);
}

void DialogMagSelection::hideAzimuthSelection() {
    for (QWidget* w : {static_cast<QWidget*>(ui->sameBand1RadioBtn), static_cast<QWidget*>(ui->sameBand2RadioBtn),
                       static_cast<QWidget*>(ui->manuallRadioBtn), static_cast<QWidget*>(ui->manualAzimuthSpin)})
        w->setVisible(false);
}

// Candidates are ordered by the parent recording's instrument id followed by the channel's display
// text; each item stores its persistent index so getHzChanIndex can return it.
void DialogMagSelection::setHzComboChannels(QList<QPersistentModelIndex> channels) {
    const QSignalBlocker block(ui->hzComboBox);
    ui->hzComboBox->clear();
    const auto key = [](const QPersistentModelIndex& c) {
        const QModelIndex rec = c.parent();
        return rec.sibling(rec.row(), RC::InstrumentID).data().toString() + c.data().toString();
    };
    std::sort(channels.begin(), channels.end(),
              [&key](const QPersistentModelIndex& a, const QPersistentModelIndex& b) { return key(a) < key(b); });
    for (const QPersistentModelIndex& c : channels)
        ui->hzComboBox->addItem(entryText(c.parent(), c.sibling(c.row(), CC::ChanTag).data().toString()),
                                QVariant::fromValue(c));
    ui->hzComboBox->setCurrentIndex(-1);
}

void DialogMagSelection::checkSelection() {
    // OK starts disabled on every change and is re-enabled only in the last branch.
    ui->okBtn->setEnabled(false);
    const int hx = ui->hxComboBox->currentIndex();
    const int hy = ui->hyComboBox->currentIndex();
    if (hx < 0 || hy < 0) {
        showWarning(m_mandatory + tr(" are mandatory channels"));
    } else if (hx == hy) {
        showWarning(m_mandatory + tr(" cannot be duplicate"));
    } else {
        ui->warningIcon->setVisible(false);
        ui->warningLbl->setVisible(false);
        ui->okBtn->setEnabled(true);
    }
}

QString DialogMagSelection::getHx() const {
    // Entries end in " - " plus the tag, so the last two characters are the tag; with nothing
    // selected the text, and so the result, is empty.
    return ui->hxComboBox->currentText().right(2);
}

QString DialogMagSelection::getHy() const {
    return ui->hyComboBox->currentText().right(2);
}

QString DialogMagSelection::getHz() const {
    return ui->hzComboBox->currentText().right(2);
}

bool DialogMagSelection::getHzIsSelected() const {
    return ui->hzComboBox->currentIndex() >= 0;
}

QPersistentModelIndex DialogMagSelection::getHzChanIndex() const {
    return ui->hzComboBox->currentData(Qt::UserRole).value<QPersistentModelIndex>();
}

double DialogMagSelection::getAzimuth() const {
    const auto rec = [this](int column) { return m_recording.sibling(m_recording.row(), column).data(Qt::UserRole); };
    // A checked band button wins; otherwise the manual spin value is returned. Azimuths are read
    // from Qt::UserRole, the same role the constructor's labels use.
    if (ui->sameBand1RadioBtn->isChecked())
        return rec(RC::H1Azimuth).toDouble();
    if (ui->sameBand2RadioBtn->isChecked())
        return rec(RC::H4Azimuth).toDouble();
    return ui->manualAzimuthSpin->value();
}
