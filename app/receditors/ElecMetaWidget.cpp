/*
 * Builds the electric-channel panel of an MT recording out of two grids: a distance grid (state,
 * tag, two distance-to-ground boxes and a polarity box per channel) and a readings grid below it
 * (tag, resistances, gain, LPF, DC), plus the recording-wide E azimuth and external filter. The
 * constructor lays out the captions once. Each loadRecordingData first clears the old rows and
 * mappings, then rebuilds one row per E channel through the base class's newRow, bindRow and
 * placeRow. Every editor reports edits through dataChanged, and validateELines reads the distance
 * boxes directly rather than the model.
 */
#include "receditors/ElecMetaWidget.h"

#include "ui_ElecMetaWidget.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "receditors/RangeWidening.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecordingProxyModel.h"

#include "vtlib/dsp/ExternalFilter.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>

namespace CC = ChannelDataCols;

namespace {
// Appears only in the info tooltip text; nothing here sets a dipole length from it.
constexpr double kWhiteNoiseDipole = 100.0;
// Usual upper bound of a distance box; widenToHold raises it when a stored distance is larger.
constexpr double kDistanceMax = 1000.0;
// The E azimuth box's usual range is -45 to 45 degrees, widened on load to hold a stored value
// outside it.
constexpr double kAzimuthLimit = 45.0;

// Wraps the sign text in a bold span of the given colour, e.g. ("(+) N / E", "red") gives <span
// style="color:red;"><b>(+) N / E</b></span>.
QString polarityCaption(const QString& sign, const char* colour) {
    return QStringLiteral("<span style=\"color:%1;\"><b>%2</b></span>").arg(QLatin1String(colour), sign);
}
} // namespace

ElecMetaWidget::ElecMetaWidget(QWidget* parent) : ChanMetaWidget(parent), ui(std::make_unique<Ui::ElecMetaWidget>()) {
    ui->setupUi(this);
    QGridLayout* grid = ui->elecChannelsGrid;

    infoBtn = createInfoButton(this);
    auto* distanceBox = new QHBoxLayout;
    distanceBox->setContentsMargins(0, 0, 0, 0);
    auto* distanceCaption = new QLabel(tr("Distance (m) to GND"), this);
    distanceCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    distanceCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    distanceCaption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    distanceBox->addStretch();
    distanceBox->addWidget(infoBtn);
    distanceBox->addWidget(distanceCaption);
    distanceBox->addStretch();
    // Grid row 0 holds the info button and caption centred between stretches across the four
    // distance columns.
    grid->addLayout(distanceBox, 0, 0, 1, 4);
    // The readings stand in a table of their own under the distances: side by side the two need
    // some 820 px, more than the layout pane beside the library's map has.
    QGridLayout* readings = ui->elecReadingsGrid;
    auto* resistance = new QLabel(tr("Resistance (Ω)"), this);
    resistance->setAlignment(Qt::AlignCenter);
    resistance->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readings->addWidget(resistance, 0, 1, 1, 2);

    // Header cells keyed 0 to 12: key 0 spans distance columns 0 and 1 (state and tag), keys 1 to
    // 3 sit at column key+1, and keys 4 to 12 go to readings column key-4, so key 8 "Gain" lands
    // in readings column 4 under the "Resistance" caption row.
    headerRow = QSharedPointer<RowWidget>::create();
    headerRow->addWidget(createCustomLabel(tr("Channel"), false), 0);
    headerRow->addWidget(createCustomLabel(polarityCaption(tr("(+) N / E"), "red"), true), 1);
    headerRow->addWidget(createCustomLabel(polarityCaption(tr("(-) S / W"), "black"), true), 2);
    headerRow->addWidget(createCustomLabel(tr("Polarity"), false), 3);
    headerRow->addWidget(createCustomLabel(tr("Channel"), false), 4);
    headerRow->addWidget(createCustomLabel(polarityCaption(tr("(+) N / E"), "red"), true), 5);
    headerRow->addWidget(createCustomLabel(polarityCaption(tr("(-) S / W"), "black"), true), 6);
    headerRow->addWidget(createLine(), 7);
    headerRow->addWidget(createCustomLabel(tr("Gain"), false), 8);
    headerRow->addWidget(createLine(), 9);
    headerRow->addWidget(createCustomLabel(tr("LPF [Hz]"), false), 10);
    headerRow->addWidget(createLine(), 11);
    headerRow->addWidget(createCustomLabel(tr("DC [V]"), false), 12);
    grid->addWidget(headerRow->widget(0), 1, 0, 1, 2);
    for (int key = 1; key <= 3; ++key)
        grid->addWidget(headerRow->widget(key), 1, key + 1);
    for (int key = 4; key <= 12; ++key)
        readings->addWidget(headerRow->widget(key), 1, key - 4);

    for (const auto& f : ExternalFilter::filterArray)
        ui->externalFilterCombo->addItem(QString::fromLatin1(f.name));

    connect(infoBtn, &QToolButton::clicked, this, &ElecMetaWidget::showDipoleInfoTooltip);
    connect(ui->eAzimuthSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ElecMetaWidget::dataChanged);
    connect(ui->externalFilterCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ElecMetaWidget::dataChanged);
    // Starts hidden; only a load of an MT recording with at least one E channel shows it.
    QWidget::hide();
}

ElecMetaWidget::~ElecMetaWidget() {
    // Row and header holders are released here, while the ui and the base part still exist.
    rows.clear();
    headerRow.reset();
}

void ElecMetaWidget::setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* m) {
    // The base binding comes first; with no mapper nothing is added. The azimuth goes on the
    // recording mapper and the filter on the mapper passed in.
    ChanMetaWidget::setDataWidgetMapper(model, m);
    if (!m)
        return;
    recordingMapper()->addMapping(ui->eAzimuthSpinBox, RecordingDataCol::E1Azimuth);
    m->addMapping(ui->externalFilterCombo, RecordingDataCol::ElectricFilterType, "currentIndex");
    m->addMapping(infoBtn, 50);
}

void ElecMetaWidget::loadRecordingData(const QModelIndex& rec) {
    // An index with a negative row or column is ignored and the panel keeps what it shows.
    if (rec.row() < 0 || rec.column() < 0)
        return;
    // Any type other than MT leaves the panel empty and hidden, since resize(0) hides it.
    if (rec.siblingAtColumn(RecordingDataCol::RecordingTypeCol).data().toInt() != REC_TYPE_MT) {
        removeMappings();
        resize(0);
        return;
    }
    ChanMetaWidget::loadRecordingData(rec);
    // Old mappings and rows go before new rows are made, so each load rebuilds from nothing.
    removeMappings();
    resize(0);
    // The box must hold what is stored, or the next save would write the clamped value.
    widenToHold(ui->eAzimuthSpinBox, -kAzimuthLimit, kAzimuthLimit,
                recordingValue(RecordingDataCol::E1Azimuth).toDouble());
    bindRecordingMapper();
    // Channel rows start at grid row 2 under the caption row and header row; tags E1 and E2 land
    // in rows 2 and 3.
    const QStringList tags = channelTags(QLatin1Char('E'));
    for (int i = 0; i < tags.size(); ++i) {
        createRow(tags[i], i + 2);
        bindRow(rows.value(tags[i]), tags[i]);
    }
    // Run after the rows exist so their distance boxes get the filter.
    applyEventFilter();
    if (!tags.isEmpty())
        QWidget::show();
}

// Keys up to PolarityKey fill the distance grid and keys 6 to 14 the readings grid; the row goes
// into rows before placeRow puts it on both grids.
void ElecMetaWidget::createRow(const QString& tag, int gridRow) {
    auto r = newRow();
    const QModelIndex channel = channelIndex(tag);
    auto* state = new QLabel;
    r->addWidget(state, StateKey, CC::ChanStatusIcon);
    auto* tagLabel = new QLabel(tag);
    tagLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    r->addWidget(tagLabel, TagKey, CC::ChanTag);
    for (int key : {DistPosKey, DistNegKey}) {
        auto* box = new QDoubleSpinBox;
        box->setDecimals(2);
        // DistPosKey edits the positive dipole length, DistNegKey the negative; each box's range
        // is widened to this channel's stored value before the mapper fills it.
        const int column = key == DistPosKey ? CC::ChanDipoleLengthPos : CC::ChanDipoleLengthNeg;
        widenToHold(box, 0.0, kDistanceMax, channel.siblingAtColumn(column).data().toDouble());
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        r->addWidget(box, key, column);
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ElecMetaWidget::dataChanged);
        // Filter installed right away when one exists; applyEventFilter reinstalls it over all
        // editors after loading.
        if (eventFilter)
            box->installEventFilter(eventFilter);
    }
    auto* polarity = new QCheckBox(tr("Inverted"));
    r->addWidget(polarity, PolarityKey, CC::ChanPolarityInverted);
    connect(polarity, &QCheckBox::toggled, this, &ElecMetaWidget::dataChanged);
    // The readings table repeats the tag under ReadingTagKey so its rows can be read without the
    // distance grid.
    r->addWidget(createCustomLabel(QString(), false), ReadingTagKey, CC::ChanTag);
    r->addWidget(createCustomLabel(QString(), false), 6, CC::ChanPositiveResistance);
    r->addWidget(createCustomLabel(QString(), false), 7, CC::ChanNegativeResistance);
    r->addWidget(createLine(), 8);
    r->addWidget(createCustomLabel(QString(), false), 9, CC::ChanGainCol);
    r->addWidget(createLine(), 10);
    r->addWidget(createCustomLabel(QString(), false), 11, CC::ChanLowPassFilter);
    r->addWidget(createLine(), 12);
    r->addWidget(createCustomLabel(QString(), false), 13, CC::ChanDC);
    rows.insert(tag, r);
    // Key 5, once a separator, is left free: the readings start at 6.
    placeRow(ui->elecChannelsGrid, ui->elecReadingsGrid, r, gridRow, gridRow, PolarityKey + 1, ReadingTagKey);
}

bool ElecMetaWidget::validateELines(LayoutGeometries geometry) const {
    if (geometry == LAYOUT_WHITE_NOISE)
        return true;
    // Rows with a missing or disabled distance box are skipped, and no rows at all gives true.
    // Distances 0 and 0 fail; 0 and 25 pass.
    for (const auto& r : rows) {
        auto* pos = qobject_cast<QDoubleSpinBox*>(r->widget(DistPosKey));
        auto* neg = qobject_cast<QDoubleSpinBox*>(r->widget(DistNegKey));
        if (!pos || !neg || !pos->isEnabled() || !neg->isEnabled())
            continue;
        if (pos->value() + neg->value() <= 0.0)
            return false;
    }
    return true;
}

void ElecMetaWidget::applyEventFilter() {
    // The two recording-wide editors plus both distance boxes of every row get the filter again.
    QList<QWidget*> editors{ui->eAzimuthSpinBox, ui->externalFilterCombo};
    for (const auto& r : rows)
        editors << r->widget(DistPosKey) << r->widget(DistNegKey);
    reinstallEventFilter(editors);
}

void ElecMetaWidget::resize(int count) {
    // Visibility follows count, and the E rows are dropped through dropRows; loads call this with
    // 0 to clear before rebuilding.
    setVisible(count > 0);
    dropRows(QLatin1Char('E'), count);
}

void ElecMetaWidget::showDipoleInfoTooltip() {
    // With no sender, as when called directly, the tip is anchored on infoBtn, 20 by 10 px from
    // its corner. The 'g' format with 6 digits writes 100.0 as "100".
    auto* button = qobject_cast<QWidget*>(sender());
    if (!button)
        button = infoBtn;
    QToolTip::showText(button->mapToGlobal(QPoint(20, 10)),
                       tr("Dipole length is set to ") + QString::number(kWhiteNoiseDipole, 'g', 6) +
                           tr(" m during White Noise processing."));
}
