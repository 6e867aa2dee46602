/*
 * Fills a grid with one row per magnetic ('H') channel of a CSAMT recording, each holding a radio
 * button and read-only labels for the channel's tag, sensor type, detected sensor and serial. Each
 * call to loadRecordingData rebuilds the rows. The first channel found on is checked and announced
 * through magSelected, and later clicks announce the clicked channel. setCurrentSelected must be
 * called before a load for the " [current]" mark to appear, and a recording of another type
 * empties and hides the widget.
 */
#include "receditors/CsamtMagSelectMetaWidget.h"

#include "ui_CsamtMagSelectMetaWidget.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"

#include <QDataWidgetMapper>
#include <QLabel>
#include <QRadioButton>

namespace CC = ChannelDataCols;

CsamtMagSelectMetaWidget::CsamtMagSelectMetaWidget(QWidget* parent)
    : ChanMetaWidget(parent), ui(std::make_unique<Ui::CsamtMagSelectMetaWidget>()) {
    ui->setupUi(this);
    // Stretch factor 1 on row 0 of gridLayout_2 gives that row the spare height.
    ui->gridLayout_2->setRowStretch(0, 1);
    // QT_TR_NOOP only marks the texts for translation, and tr() translates them in the loop. The
    // five texts fill columns 0 to 4 of row 0, in the same order as SelectKey to SerialKey.
    const char* texts[] = {QT_TR_NOOP("Select"), QT_TR_NOOP("Channel"), QT_TR_NOOP("Sensor"), QT_TR_NOOP("Detected"),
                           QT_TR_NOOP("Serial #")};
    for (int c = 0; c < 5; ++c)
        ui->gridLayout->addWidget(createCustomLabel(tr(texts[c]), false), 0, c);
}

CsamtMagSelectMetaWidget::~CsamtMagSelectMetaWidget() {
    // The rows and the header row are dropped in the destructor body, so this happens while ui and
    // the widgets it set up still exist.
    rows.clear();
    headerRow.reset();
}

QGridLayout* CsamtMagSelectMetaWidget::rowGrid() const { return ui->gridLayout; }

void CsamtMagSelectMetaWidget::setCurrentSelected(const QString& recId, const QString& chanTag) {
    currentRecording = recId;
    currentChannel = chanTag;
}

bool CsamtMagSelectMetaWidget::isValid() const {
    // Returns true at the first enabled row, so having no rows gives false.
    for (const auto& r : rows)
        if (r->isEnabled())
            return true;
    return false;
}

void CsamtMagSelectMetaWidget::loadRecordingData(const QModelIndex& rec) {
    // An index with row or column -1, or with no model, leaves the widget as it is.
    if (rec.row() < 0 || rec.column() < 0 || !rec.model())
        return;
    // A recording that is not CSAMT gets no rows, and resize(0) hides the widget.
    if (rec.siblingAtColumn(RecordingDataCol::RecordingTypeCol).data().toInt() != REC_TYPE_CSAMT) {
        removeMappings();
        resize(0);
        return;
    }
    ChanMetaWidget::loadRecordingData(rec);
    // Old mappings and rows go before new ones are built, so a reload never keeps channels of the
    // previous recording. Resetting selectionMade lets the first enabled channel of this recording
    // be checked.
    removeMappings();
    resize(0);
    selectionMade = false;
    const QStringList tags = channelTags(QLatin1Char('H'));
    const bool currentSource = recordingValue(RecordingDataCol::UniqueID).toString() == currentRecording;
    for (int i = 0; i < tags.size(); ++i) {
        const QString& tag = tags[i];
        const QModelIndex channel = channelIndex(tag);
        // A channel missing from the model counts as off.
        const bool on = channel.isValid() && channel.siblingAtColumn(CC::ChanOn).data().toBool();
        // Grid row i + 1, because row 0 holds the header labels.
        createRow(tag, i + 1, on);
        bindRow(rows.value(tag), tag);
        if (currentSource && tag == currentChannel)
            rows.value(tag)->setValue(TagKey, tag + tr(" [current]"));
    }
    // With no magnetic channels the widget stays hidden by the earlier resize(0).
    if (!tags.isEmpty())
        QWidget::show();
}

void CsamtMagSelectMetaWidget::createRow(const QString& chTag, int gridRow, bool selected) {
    auto r = newRow();
    auto* radio = new QRadioButton(this);
    radio->setProperty("tag", chTag);
    // Only the first channel that is on gets checked, and emitting here tells listeners the
    // default pick during the load. Example: Hx off, Hy on, Hz on gives Hy checked and announced,
    // while Hz stays unchecked.
    if (selected && !selectionMade) {
        radio->setChecked(true);
        selectionMade = true;
        emit magSelected(chTag);
    }
    connect(radio, &QRadioButton::clicked, this, &CsamtMagSelectMetaWidget::radioSelectionChanged);
    r->addWidget(radio, SelectKey);
    r->addWidget(createCustomLabel(QString(), false), TagKey, CC::ChanTag);
    r->addWidget(createCustomLabel(QString(), false), SensorKey, CC::ChanSensorTypeName);
    r->addWidget(createCustomLabel(QString(), false), DetectedKey, CC::ChanSensorTypeDetected);
    r->addWidget(createCustomLabel(QString(), false), SerialKey, CC::ChanSensorSerial);
    rows.insert(chTag, r);
    placeRow(ui->gridLayout, r, gridRow);
}

void CsamtMagSelectMetaWidget::radioSelectionChanged(bool checked) {
    // Unchecking is ignored. The tag comes from the property set in createRow, and a direct call
    // has no sender, so nothing is emitted.
    if (!checked)
        return;
    if (QObject* button = sender())
        emit magSelected(button->property("tag").toString());
}

void CsamtMagSelectMetaWidget::resize(int count) {
    // A count of 0 hides the widget.
    setVisible(count > 0);
    dropRows(QLatin1Char('H'), count);
}
