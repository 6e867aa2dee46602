/*
 * Builds the electric-dipole panel for CSAMT recordings: one row per channel whose tag starts with
 * 'E', split between a geometry grid and a readings grid and bound to its channel through a
 * per-row mapper. In project-library mode it also shows the line azimuth and origin point, both
 * bound to the host's recording mapper, plus an icon and tip explaining where the origin comes
 * from. Edit Stations opens a modal station calculator, linked to the first ancestor that offers a
 * grid-settings-closed signal, and reports the accepted changes. loadRecordingData rebuilds
 * everything, and clearData tears down rows and header captions.
 */
#include "receditors/CsamtElecMetaWidget.h"

#include "ui_CsamtElecMetaWidget.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "projectsettings/StationCalculator.h"
#include "recordings/RecordingProxyModel.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDebug>
#include <QLabel>
#include <QMetaMethod>

namespace CC = ChannelDataCols;

namespace {
constexpr int kColumns = 15;
constexpr int kLocatedFromGrid = 2;
} // namespace

CsamtElecMetaWidget::CsamtElecMetaWidget(QWidget* parent)
    : ChanMetaWidget(parent), ui(std::make_unique<Ui::CsamtElecMetaWidget>()), editorParent(parent) {
    ui->setupUi(this);
    // The line azimuth caption gets " [°]:" appended.
    ui->lineAzimuthLbl->setText(ui->lineAzimuthLbl->text() + QStringLiteral(" [%1]:").arg(QChar(0x00B0)));
    connect(ui->editStationsBtn, &QPushButton::clicked, this, &CsamtElecMetaWidget::editStations);
    // The panel stays hidden until a load finds at least one dipole.
    QWidget::hide();
}

CsamtElecMetaWidget::~CsamtElecMetaWidget() {
    // Rows and the header row are released in the body, before the `ui` member is destroyed.
    rows.clear();
    headerRow.reset();
}

QGridLayout* CsamtElecMetaWidget::dipoleGrid() const { return ui->elecChannelsGrid; }
QGridLayout* CsamtElecMetaWidget::readingsGrid() const { return ui->elecReadingsGrid; }

void CsamtElecMetaWidget::setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* m) {
    ChanMetaWidget::setDataWidgetMapper(model, m);
    if (!m)
        return;
    // Both editors read and write the recording row through the host's mapper; nothing is bound
    // when no mapper is given.
    m->addMapping(ui->lineAzimuthField, RecordingDataCol::LineTrueAzimuth);
    m->addMapping(ui->originPointField, RecordingDataCol::MapLocation);
}

void CsamtElecMetaWidget::loadRecordingData(const QModelIndex& rec) {
    // An invalid index is ignored and the current content stays; a recording that is not CSAMT
    // empties the panel.
    if (!rec.isValid())
        return;
    if (rec.siblingAtColumn(RecordingDataCol::RecordingTypeCol).data().toInt() != REC_TYPE_CSAMT) {
        clearData();
        return;
    }
    ChanMetaWidget::loadRecordingData(rec);
    // The base load comes first so `recording` points at the new recording; clearData then removes
    // the old rows and captions before new ones are built.
    clearData();
    const bool project = layoutMode == LayoutProjectLibrary;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lineAzimuthLbl, ui->lineAzimuthField, ui->lineAzimuthInfo,
                                                      ui->originPointLbl, ui->originPointField, ui->originPointBtn})
        w->setVisible(project);
    if (project) {
        // Both flags set gives the information icon and a description. Located from the grid
        // without a known grid gives the warning icon with grid-settings advice. Otherwise the
        // warning icon comes with Edit Stations advice.
        const bool fromGrid = recordingValue(RecordingDataCol::DipoleLocationRef).toInt() == kLocatedFromGrid;
        const bool gridKnown = recordingValue(RecordingDataCol::GridExists, Qt::UserRole).toBool();
        QString icon = QStringLiteral(":/icons/fugue/exclamation.png");
        QString tip;
        if (fromGrid && gridKnown) {
            icon = QStringLiteral(":/icons/fugue/information-white.png");
            tip = tr("Reference point that the dipoles are offset from, represented in geographic coordinates.");
        } else if (fromGrid) {
            tip = tr("Grid origin has not been set for this project. Currently receiver location is being used as "
                     "origin point.\n\nProvide grid origin through: Settings / Project Settings / Grid Settings on "
                     "the menu bar");
        } else {
            tip = tr("This recording has not been located using the grid origin point. Currently receiver location "
                     "is being used as origin point.\n\nUse Edit Stations to locate dipoles appropriately.");
        }
        ui->originPointBtn->setIcon(QIcon(icon));
        ui->originPointBtn->setToolTip(tip);
    }
    const QStringList tags = channelTags(QLatin1Char('E'));
    createHeader();
    for (int i = 0; i < tags.size(); ++i) {
        // Dipole rows start at grid row 2, below the caption row 0.
        createRow(tags[i], i + 2);
        bindRow(rows.value(tags[i]), tags[i]);
    }
    // Called after the rows exist so the new editors receive the filter.
    applyEventFilter();
    if (!tags.isEmpty())
        QWidget::show();
}

// Two tables, one row per dipole in each: the geometry, then what the receiver measured. Side by
// side they need some 950 px, wider than the layout pane beside the library's map.
void CsamtElecMetaWidget::createHeader() {
    QGridLayout* grid = ui->elecChannelsGrid;
    // Column 0 holds the row status icons; its caption is an empty fixed-size label.
    auto* status = new QLabel;
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(status, 0, 0);
    const char* texts[] = {QT_TR_NOOP("Channel"), QT_TR_NOOP("Name"), QT_TR_NOOP("Length [m]"),
                           QT_TR_NOOP("Station Offset [m]"), QT_TR_NOOP("Polarity")};
    for (int c = 1; c <= 5; ++c)
        grid->addWidget(createCustomLabel(tr(texts[c - 1]), false), 0, c);
    // The Station Offset caption, looked up by column OffsetKey, is hidden outside project-library
    // mode, matching the offset labels in createRow.
    grid->itemAtPosition(0, OffsetKey)->widget()->setVisible(layoutMode == LayoutProjectLibrary);

    QGridLayout* readings = ui->elecReadingsGrid;
    readings->addWidget(createCustomLabel(tr("Channel"), false), 0, readingColumn(ReadingTagKey));
    readings->addWidget(createLine(), 0, readingColumn(6));
    // The resistance caption spans two columns, over the positive and negative values of keys 7
    // and 8.
    readings->addWidget(createCustomLabel(tr("Resistance (") +
                                              QStringLiteral("<span style=\"color:red;\">+</span>") + tr("/-) (Ω) "),
                                          false),
                        0, readingColumn(7), 1, 2);
    readings->addWidget(createLine(), 0, readingColumn(9));
    readings->addWidget(createCustomLabel(tr("Gain"), false), 0, readingColumn(10));
    readings->addWidget(createLine(), 0, readingColumn(11));
    readings->addWidget(createCustomLabel(tr("LPF [Hz]"), false), 0, readingColumn(12));
    readings->addWidget(createLine(), 0, readingColumn(13));
    readings->addWidget(createCustomLabel(tr("DC [V]"), false), 0, readingColumn(14));
}

void CsamtElecMetaWidget::createRow(const QString& tag, int gridRow) {
    auto r = newRow();
    // Keys up to PolarityKey go to the geometry grid and the rest to the readings grid, both at
    // gridRow. The tag appears once in each grid (TagKey and ReadingTagKey), and keys 6, 9, 11 and
    // 13 are unbound separator lines.
    r->addWidget(new QLabel, StateKey, CC::ChanStatusIcon);
    r->addWidget(createCustomLabel(QString(), false), TagKey, CC::ChanTag);
    r->addWidget(createCustomLabel(QString(), false), NameKey, CC::ChanDipoleName);
    r->addWidget(createCustomLabel(QString(), false), LengthKey, CC::ChanDipoleLength);
    auto* offset = createCustomLabel(QString(), false);
    r->addWidget(offset, OffsetKey, CC::ChanDipoleCentre);
    auto* polarity = new QCheckBox(tr("Inverted"));
    r->addWidget(polarity, PolarityKey, CC::ChanPolarityInverted);
    r->addWidget(createCustomLabel(QString(), false), ReadingTagKey, CC::ChanTag);
    r->addWidget(createLine(), 6);
    r->addWidget(createCustomLabel(QString(), false), 7, CC::ChanPositiveResistance);
    r->addWidget(createCustomLabel(QString(), false), 8, CC::ChanNegativeResistance);
    r->addWidget(createLine(), 9);
    r->addWidget(createCustomLabel(QString(), false), 10, CC::ChanGainCol);
    r->addWidget(createLine(), 11);
    r->addWidget(createCustomLabel(QString(), false), 12, CC::ChanLowPassFilter);
    r->addWidget(createLine(), 13);
    r->addWidget(createCustomLabel(QString(), false), 14, CC::ChanDC);
    if (layoutMode != LayoutProjectLibrary)
        offset->setVisible(false);
    // `toggled` also fires when the row's mapper fills the box with a changed state, not only when
    // the user clicks it.
    connect(polarity, &QCheckBox::toggled, this, [this, tag] {
        emit dataChanged();
        emit stationPolarityChanged(tag);
    });
    rows.insert(tag, r);
    placeRow(ui->elecChannelsGrid, ui->elecReadingsGrid, r, gridRow, gridRow, PolarityKey, ReadingTagKey);
}

// Every enabled length must parse as a number above zero: "50" passes, while "0", "" and NaN fail.
// Rows whose length editor is disabled (channel off) are skipped.
bool CsamtElecMetaWidget::validateELines() const {
    for (const auto& r : rows) {
        QWidget* length = r->widget(LengthKey);
        if (!length || !length->isEnabled())
            continue;
        bool ok = false;
        const double value = r->value(LengthKey).toString().toDouble(&ok);
        if (!ok || !(value > 0.0))
            return false;
    }
    return true;
}

void CsamtElecMetaWidget::resize(int count) {
    // Visibility follows count, and rows with an 'E' tag beyond count are dropped.
    setVisible(count > 0);
    dropRows(QLatin1Char('E'), count);
}

void CsamtElecMetaWidget::clearData() {
    removeMappings();
    resize(0);
    for (QGridLayout* grid : {ui->elecChannelsGrid, ui->elecReadingsGrid}) {
        // Only caption row 0 is removed here, since resize(0) has already dropped the rows.
        // Walking from the last column down removes a spanning caption at its right column, so its
        // left column finds nothing and the caption is not deleted twice.
        for (int c = grid->columnCount() - 1; c >= 0; --c) {
            if (QLayoutItem* item = grid->itemAtPosition(0, c)) {
                grid->removeItem(item);
                delete item->widget();
                delete item;
            }
        }
    }
}

void CsamtElecMetaWidget::hideEditStations() { ui->editStationsBtn->hide(); }

void CsamtElecMetaWidget::editStations() {
    // The calculator works on the panel's recording model and recording in the current layout
    // mode.
    auto* editor = new StationCalculator(recordingModel, recording, layoutMode, editorParent);
    connect(editor, &StationCalculator::requestOpenGridSettings, this,
            &CsamtElecMetaWidget::openProjectSettingsRequested);
    // The project window is above this layer: find it by the signal it offers.
    const QByteArray signature = QMetaObject::normalizedSignature("gridSettingsDialogClosed(QString,QString)");
    QObject* window = nullptr;
    // Climbs the parent chain to the first object that declares the grid-settings-closed signal;
    // it is linked to the dialog's addGridsToCombo slot, so grids saved while the dialog is open
    // reach it.
    for (QObject* p = parent(); p && !window; p = p->parent())
        if (p->metaObject()->indexOfSignal(signature) >= 0)
            window = p;
    if (window) {
        const QMetaMethod signal = window->metaObject()->method(window->metaObject()->indexOfSignal(signature));
        const QMetaMethod slot = editor->metaObject()->method(
            editor->metaObject()->indexOfSlot(QMetaObject::normalizedSignature("addGridsToCombo(QString,QString)")));
        connect(window, signal, editor, slot);
    } else {
        qDebug() << "Failed to find ProjectWindow ancestor.";
    }
    // Modal; only an accepted dialog reports its change list.
    if (editor->exec() == QDialog::Accepted)
        emit stationDataChanged(editor->changeList);
    // With no parent nothing else would delete the dialog; with one, the parent keeps it.
    if (!editorParent)
        editor->deleteLater();
}
