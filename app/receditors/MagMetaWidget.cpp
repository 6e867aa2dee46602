/*
 * Builds the magnetic-channel panel: per H channel a sensor combo, detected type, serial,
 * calibration button and polarity in the channel grid, with a readings grid below. One azimuth
 * line follows each set of three channels, for the first two sets. A CSAMT recording also gets a
 * magnetic source line. Each loadRecordingData tears all of this down and rebuilds it: rows by
 * sets, then azimuth lines, then mapper binding, captions, visibility, event filter, calibration
 * icons and the source line. The loading flag keeps sensor changes made during binding from being
 * reported. Calibration lookups ask CalibrationModel by receiver type and serial.
 */
#include "receditors/MagMetaWidget.h"

#include "ui_MagMetaWidget.h"

#include "calibration/CalibrationModel.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "receditors/RangeWidening.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecordingProxyModel.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

namespace CC = ChannelDataCols;

namespace {
// Usual azimuth range in degrees, widened on load to hold a stored value.
constexpr double kAzimuthLimit = 45.0;
// Compared with the recording's LayoutType to add the White Noise note to the calibration tooltip.
constexpr int kWhiteNoise = 2;
// Mapper column given to infoBtn.
constexpr int kInfoColumn = 51;
// Only the first this-many sets of three channels get an azimuth line.
constexpr int kAzimuthGroups = 2;

// Accepts null. The line and every widget in it are deleted, so a caller must drop any mapping to
// them first.
void deleteLine(QGridLayout* grid, QHBoxLayout* line) {
    if (!line)
        return;
    grid->removeItem(line);
    while (QLayoutItem* item = line->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete line;
}
} // namespace

MagMetaWidget::MagMetaWidget(QWidget* parent) : ChanMetaWidget(parent), ui(std::make_unique<Ui::MagMetaWidget>()) {
    ui->setupUi(this);
    ui->fixLegacyDataStringsLbl->hide();
    QGridLayout* grid = ui->magChannelsGrid;

    infoBtn = createInfoButton(this);

    // Every caption is kept in captions so each load can set its visibility.
    const auto caption = [this](QWidget* w) {
        captions << w;
        return w;
    };
    grid->addWidget(caption(createCustomLabel(tr("Channel"), false)), 0, 0, 1, 2);
    grid->addWidget(caption(createCustomLabel(tr("Sensor"), false)), 0, 2);
    grid->addWidget(caption(createCustomLabel(tr("Detected"), false)), 0, 3);
    auto* serialBox = new QHBoxLayout;
    serialBox->setContentsMargins(0, 0, 0, 0);
    serialBox->addWidget(caption(createCustomLabel(tr("Serial #"), false)));
    serialBox->addWidget(infoBtn);
    grid->addLayout(serialBox, 0, 4);
    calCaption = caption(createCustomLabel(tr("Cal"), false));
    grid->addWidget(calCaption, 0, 5);
    grid->addWidget(caption(createCustomLabel(tr("Polarity"), false)), 0, 6);

    // What the receiver measured goes in a table of its own below: beside the sensors the rows
    // would be wider than the layout pane beside the library's map.
    QGridLayout* readings = ui->magReadingsGrid;
    // Columns come from readingColumn; the stretch after the DC column takes the spare width.
    readings->addWidget(caption(createCustomLabel(tr("Channel"), false)), 0, readingColumn(ReadingTagKey));
    readings->addWidget(caption(createLine()), 0, readingColumn(7));
    readings->addWidget(caption(createCustomLabel(tr("Gain"), false)), 0, readingColumn(8));
    readings->addWidget(caption(createLine()), 0, readingColumn(9));
    lpfCaption = caption(createCustomLabel(tr("LPF [Hz]"), false));
    readings->addWidget(lpfCaption, 0, readingColumn(10));
    dcLine = caption(createLine());
    readings->addWidget(dcLine, 0, readingColumn(11));
    dcCaption = caption(createCustomLabel(tr("DC [V]"), false));
    readings->addWidget(dcCaption, 0, readingColumn(12));
    readings->setColumnStretch(readingColumn(12) + 1, 1);

    connect(infoBtn, &QToolButton::clicked, this, &MagMetaWidget::showCalInfoTooltip);
    // Hidden until a load finds H channels.
    QWidget::hide();
}

MagMetaWidget::~MagMetaWidget() {
    rows.clear();
    headerRow.reset();
}

void MagMetaWidget::setLayoutMode(LayoutMode mode) {
    ChanMetaWidget::setLayoutMode(mode);
    // The Cal caption is hidden in Field QC mode.
    calCaption->setVisible(mode != LayoutFieldQC);
}

void MagMetaWidget::setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* m) {
    ChanMetaWidget::setDataWidgetMapper(model, m);
    if (m)
        m->addMapping(infoBtn, kInfoColumn);
}

void MagMetaWidget::deleteMagSourceLine() {
    deleteLine(ui->magChannelsGrid, magSourceLine);
    // Cleared so a second delete does nothing and the next load can make a new line.
    magSourceLine = nullptr;
}

void MagMetaWidget::deleteAzimuthLine(const QString& key) {
    // The mapping goes before deleteLine destroys the box.
    if (QDoubleSpinBox* box = azimuthEditors.take(key))
        recordingMapper()->removeMapping(box);
    deleteLine(ui->magChannelsGrid, azimuthRows.take(key));
}

void MagMetaWidget::loadRecordingData(const QModelIndex& rec) {
    // An index with a negative row or column is ignored.
    if (rec.row() < 0 || rec.column() < 0)
        return;
    const int type = rec.siblingAtColumn(RecordingDataCol::RecordingTypeCol).data().toInt();
    // A JEX recording leaves this panel empty and hidden.
    if (type == REC_TYPE_JEX) {
        removeMappings();
        resize(0);
        deleteMagSourceLine();
        return;
    }
    ChanMetaWidget::loadRecordingData(rec);
    removeMappings();
    resize(0);
    deleteMagSourceLine();

    // Every magnetic channel gets a row, in sets of three under one azimuth; a recording with fewer
    // coils (a two-coil noise test) or a last incomplete set is listed all the same.
    const QStringList tags = channelTags(QLatin1Char('H'));
    // Row 0 holds the captions. With tags H1 to H7, H1-H3 take rows 1 to 3 with an azimuth line at
    // 4, H4-H6 take 5 to 7 with a line at 8, and H7 takes 9 with no line, so the source line goes
    // to row 10.
    int gridRow = 1;
    loading = true;
    for (int g = 0; g * 3 < tags.size(); ++g) {
        // The last set may hold fewer than three, e.g. one for seven channels.
        const int inGroup = std::min(3, int(tags.size()) - g * 3);
        bool anyOn = false;
        for (int i = 0; i < inGroup; ++i) {
            const QString& tag = tags[g * 3 + i];
            createRow(tag, gridRow++);
            bindRow(rows.value(tag), tag);
            // The set's azimuth box is enabled only if at least one of its rows is enabled.
            anyOn = anyOn || rows.value(tag)->isEnabled();
        }
        // The library keeps an azimuth for the first two sets only.
        if (g >= kAzimuthGroups)
            continue;
        const QString key = QStringLiteral("H%1").arg(3 * g + 1);
        // Without a model the column falls back to H1Azimuth for the first set and H4Azimuth for
        // the second.
        const int column = recordingModel ? recordingModel->getAzimuthCol(key)
                                          : (g == 0 ? RecordingDataCol::H1Azimuth : RecordingDataCol::H4Azimuth);
        if (!azimuthRows.contains(key))
            ui->magChannelsGrid->addLayout(createMagAzimuthRow(3 * g + 1, column, inGroup), gridRow, 0, 1, -1);
        QDoubleSpinBox* box = azimuthEditors.value(key);
        if (type == REC_TYPE_CSAMT) {
            // CSAMT: the box is disabled and given a 0 to 360 range.
            box->setEnabled(false);
            box->setRange(0.0, 360.0);
            box->setToolTip(tr("For CSAMT recordings, the H-Azimuth is derived from the grid azimuth (E-field "
                               "azimuth) to ensure E and H channels remain orthgonal."));
        } else {
            // The box must hold what is stored, or the next save would write the clamped value.
            widenToHold(box, -kAzimuthLimit, kAzimuthLimit, recordingValue(column).toDouble());
            box->setToolTip(QString());
            box->setEnabled(anyOn);
        }
        ++gridRow;
    }
    // Bound after the ranges are set, so stored azimuths fit.
    bindRecordingMapper();
    loading = false;
    for (QWidget* w : qAsConst(captions))
        w->setVisible(w != calCaption || layoutMode != LayoutFieldQC);
    // TDEM recordings and those with no H channel stay hidden.
    if (type != REC_TYPE_TDEM && !tags.isEmpty())
        QWidget::show();
    applyEventFilter();
    refreshSensorCalBtns();
    // The source line goes in the row after the last set.
    populateMagSelectionLayout(gridRow);
}

// Fills the keys of one channel, adds the row to rows and places it on both grids; sensors come
// from sensorModel when set.
void MagMetaWidget::createRow(const QString& tag, int gridRow) {
    auto r = newRow();
    auto* state = new QLabel;
    r->addWidget(state, StateKey, CC::ChanStatusIcon);
    auto* tagLabel = new QLabel(tag);
    tagLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    r->addWidget(tagLabel, TagKey, CC::ChanTag);
    auto* sensor = new QComboBox;
    if (sensorModel) {
        sensor->setModel(sensorModel);
        sensor->setModelColumn(SensorModel::SensorCommercialName);
    }
    sensor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sized to the longest sensor known the box would widen the pane; it takes the room there is.
    sensor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sensor->setMinimumContentsLength(6);
    r->addWidget(sensor, SensorCol, CC::ChanSensorTypeIdx);
    r->addWidget(createCustomLabel(QString(), false), DetectedKey, CC::ChanSensorTypeDetected);
    auto* serial = new QLineEdit;
    serial->setValidator(new QIntValidator(0, 99999, serial));
    serial->setLayoutDirection(Qt::RightToLeft);
    serial->setAlignment(Qt::AlignCenter);
    r->addWidget(serial, SerialCol, CC::ChanSensorSerial);
    // The button's text is the tag; sendCalDialogReq reads it to find the channel. It is shown
    // only in Project Library mode.
    auto* cal = new QToolButton(this);
    cal->setText(tag);
    cal->setToolButtonStyle(Qt::ToolButtonIconOnly);
    cal->setAutoRaise(true);
    cal->setFocusPolicy(Qt::NoFocus);
    cal->setVisible(layoutMode == LayoutProjectLibrary);
    r->addWidget(cal, CalKey);
    auto* polarity = new QCheckBox(tr("Inverted"));
    r->addWidget(polarity, PolarityKey, CC::ChanPolarityInverted);
    auto* readingTag = new QLabel(tag);
    readingTag->setTextInteractionFlags(Qt::TextSelectableByMouse);
    r->addWidget(readingTag, ReadingTagKey, CC::ChanTag);
    r->addWidget(createLine(), 7);
    r->addWidget(createCustomLabel(QString(), false), 8, CC::ChanGainCol);
    r->addWidget(createLine(), 9);
    r->addWidget(createCustomLabel(QString(), false), 10, CC::ChanLowPassFilter);
    r->addWidget(createLine(), 11);
    r->addWidget(createCustomLabel(QString(), false), 12, CC::ChanDC);

    connect(cal, &QToolButton::clicked, this, &MagMetaWidget::sendCalDialogReq);
    connect(sensor, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, tag] {
        // Index changes made while binding are not reported as edits.
        if (loading)
            return;
        emit dataChanged();
        emit sensorTypeChanged(tag);
    });
    // textEdited fires only for typing, not for setText from the mapper.
    connect(serial, &QLineEdit::textEdited, this, [this] {
        emit dataChanged();
        emit sensorSerialChanged();
    });
    connect(polarity, &QCheckBox::toggled, this, &MagMetaWidget::dataChanged);
    rows.insert(tag, r);
    // The readings table has no azimuth lines between the groups: one row per channel.
    placeRow(ui->magChannelsGrid, ui->magReadingsGrid, r, gridRow, rows.size(), PolarityKey, ReadingTagKey);
}

QHBoxLayout* MagMetaWidget::createMagAzimuthRow(int first, int column, int channels) {
    auto* line = new QHBoxLayout;
    // One channel gives "H7 Azimuth:"; several give a range, e.g. first 4 with two channels gives
    // "H4-H5 Azimuth:".
    auto* caption = new QLabel(channels > 1 ? tr("H%1-H%2 Azimuth:").arg(first).arg(first + channels - 1)
                                            : tr("H%1 Azimuth:").arg(first));
    auto* box = new QDoubleSpinBox;
    box->setRange(-kAzimuthLimit, kAzimuthLimit);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" °"));
    box->setAccelerated(true);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    line->addWidget(caption, 1);
    line->addWidget(box, 1);
    line->addStretch(5);
    const QString key = QStringLiteral("H%1").arg(first);
    // Mapped only when a mapper is set; the box is kept under "H<first>" for removal later.
    if (mapper)
        recordingMapper()->addMapping(box, column);
    connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &MagMetaWidget::dataChanged);
    azimuthEditors.insert(key, box);
    azimuthRows.insert(key, line);
    return line;
}

void MagMetaWidget::populateMagSelectionLayout(int gridRow) {
    // Only CSAMT recordings outside Field QC get the source line.
    if (recordingValue(RecordingDataCol::RecordingTypeCol).toInt() != REC_TYPE_CSAMT || layoutMode == LayoutFieldQC)
        return;
    magSourceLine = new QHBoxLayout;
    auto* button = new QPushButton(QIcon(QStringLiteral(":/icons/fugue/pencil.png")), tr("Change Magnetic Source"));
    button->setObjectName(QStringLiteral("magSourceBtn"));
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("magSourceLbl"));
    // The source's recording name is long: it wraps rather than widen a narrow pane.
    label->setWordWrap(true);
    magSourceLine->addWidget(button);
    magSourceLine->addWidget(label, 1);
    connect(button, &QPushButton::clicked, this, &MagMetaWidget::magSourceChanged);
    // The label shows the recording's MagSourceText through the mapper; the button only emits
    // magSourceChanged.
    if (mapper)
        mapper->addMapping(label, RecordingDataCol::MagSourceText);
    ui->magChannelsGrid->addLayout(magSourceLine, gridRow, 0, 1, -1);
}

QPair<QIcon, QString> MagMetaWidget::getCalBtnData(const QString& tag) const {
    const QIcon found(QStringLiteral(":/icons/fugue/tick.png"));
    const QIcon notFound(QStringLiteral(":/icons/fugue/cross.png"));
    QString foundText = tr("Matching calibration found");
    // The found text gets the White Noise note when LayoutType equals kWhiteNoise.
    if (recordingValue(RecordingDataCol::LayoutType).toInt() == kWhiteNoise)
        foundText += tr(", not applied for Whtie Noise");
    const QString notFoundText = tr("No matching calibration found");
    // Serial 0, including empty text, or no calibration model always gives the cross.
    const int serial = getData(tag, SerialCol).toString().toInt();
    if (serial != 0 && calibrationModel) {
        const auto type = static_cast<ReceiverTypes>(recordingValue(RecordingDataCol::RxType).toInt());
        if (!calibrationModel->getDefaultSensorCalPath(type, serial).isEmpty())
            return {found, foundText};
    }
    return {notFound, notFoundText};
}

void MagMetaWidget::refreshSensorCalBtns() {
    // Each row's CalKey widget is passed both the icon and the tooltip text.
    for (auto i = rows.cbegin(); i != rows.cend(); ++i) {
        const auto data = getCalBtnData(i.key());
        i.value()->setValue(CalKey, data.first);
        i.value()->setValue(CalKey, data.second);
    }
}

void MagMetaWidget::sendCalDialogReq() {
    // No sender or no model means no request.
    auto* button = qobject_cast<QToolButton*>(sender());
    if (!button || !recordingModel)
        return;
    // The saved serial, not the one being typed.
    emit calButtonPressed(recordingModel->chanData(recording, button->text(), CC::ChanSensorSerial).toInt());
}

void MagMetaWidget::showCalInfoTooltip() {
    auto* button = qobject_cast<QWidget*>(sender());
    if (!button)
        button = infoBtn;
    QToolTip::showText(button->mapToGlobal(QPoint(20, 10)),
                       tr("Calibrations are not applied during White Noise processing."));
}

QVariant MagMetaWidget::getData(const QString& tag, int key, QVariant role) const {
    // A UserRole request for the sensor key returns the current item's data; every other request
    // goes to the base getData with tag and key only.
    const auto r = rows.value(tag);
    if (r && key == SensorCol && role.toInt() == Qt::UserRole) {
        if (auto* box = qobject_cast<QComboBox*>(r->widget(SensorCol)))
            return box->itemData(box->currentIndex(), Qt::UserRole);
    }
    return ChanMetaWidget::getData(tag, key);
}

void MagMetaWidget::applyEventFilter() {
    QList<QWidget*> editors;
    // The sensor combos of all rows and every azimuth box get the filter.
    for (const auto& r : rows)
        editors << r->widget(SensorCol);
    for (QDoubleSpinBox* box : azimuthEditors)
        editors << box;
    reinstallEventFilter(editors);
}

void MagMetaWidget::resize(int count) {
    setVisible(count > 0);
    dropRows(QLatin1Char('H'), count);
    // Sets are ceil(count / 3), at most two: count 0 gives 0, 3 gives 1, 4 gives 2.
    const int groups = std::min(kAzimuthGroups, (count + 2) / 3);
    const QString limit = QStringLiteral("H%1").arg(groups);
    // Each pass removes one azimuth line: it unmaps the first editor keyed above "H<groups>" (keys
    // compare as text), then deletes the last line and its editor.
    while (azimuthRows.size() > groups) {
        auto it = azimuthEditors.upperBound(limit);
        if (it != azimuthEditors.end()) {
            recordingMapper()->removeMapping(it.value());
            azimuthEditors.erase(it);
        }
        const QString last = azimuthRows.lastKey();
        if (QDoubleSpinBox* box = azimuthEditors.take(last))
            recordingMapper()->removeMapping(box);
        deleteLine(ui->magChannelsGrid, azimuthRows.take(last));
    }
}

void MagMetaWidget::clearData() {
    // Same teardown as a JEX load: no mappings, no rows, no source line, hidden.
    removeMappings();
    resize(0);
    deleteMagSourceLine();
}
