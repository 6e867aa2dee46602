/*
 * Shows a project's grids as list items, each carrying its GridData in Qt::UserRole, and edits the
 * current one through the form. loadGrids reads the list from GridManager and keeps a copy of each
 * grid by id in loadedGrids. Selecting an item copies its record into the form with the form's
 * signals blocked. Any form edit runs updateCurrentGridItem, which rebuilds the record and
 * relabels the item. defaultItem marks the one default, and gridsChanged is raised by edits to
 * loaded grids, by a new default among them, or by a first grid.
 */
#include "projectsettings/GridSettingsWidget.h"

#include "ui_GridSettingsWidget.h"

#include "projectsettings/GridManager.h"
#include "vtlib/base/VtUtils.h"

#include <QListWidgetItem>
#include <QUuid>

#include <cmath>

namespace {

const QChar degreeSign(0x00B0);

// The spin box rounds what it shows; an unedited field must not rewrite the stored
// value with its rounded copy, or a rename would move the grid's origin a little.
double valueOf(const QDoubleSpinBox* box, double stored) {
    // Example: a stored 12.345678 in a box with 4 decimals is shown as 12.3457. While the box
    // still holds 12.3457, the stored value is kept; any other value in the box is the user's.
    const double shown = QString::number(stored, 'f', box->decimals()).toDouble();
    // A stored value outside the box's range was clamped when it was shown, so in that case the
    // box value is what the form holds and is taken.
    const bool showable = stored >= box->minimum() && stored <= box->maximum();
    return showable && isEqual(box->value(), shown, 0.0) ? stored : box->value();
}

} // namespace

GridSettingsWidget::GridSettingsWidget(QWidget* parent) : QWidget(parent), ui(new Ui::GridSettingsWidget) {
    // Runs before any item stores a GridData in a QVariant.
    GridData::registerMetaType();
    ui->setupUi(this);
    ui->geocoordinateGroupBox->setToolTip(
        tr("The origin geographic point for this grid.\nAll CSAMT sites in this grid will be referenced to this "
           "point."));
    // Each info button shows its own tooltip when it is clicked.
    for (VtInfoButton* info : {ui->toolButton, ui->toolButton_2, ui->toolButton_3})
        connect(info, &QToolButton::clicked, info, &VtInfoButton::showTooltip);

    // Every form edit, typed or from a spin box, rebuilds the current item's record. Programmatic
    // fills are kept out by blockWidgetSignals.
    connect(ui->nameLineEdit, &QLineEdit::textChanged, this, &GridSettingsWidget::updateCurrentGridItem);
    for (QDoubleSpinBox* box :
         {ui->latitudeSpinBox, ui->longitudeSpinBox, ui->azimuthSpinBox, ui->declinationSpinBox})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &GridSettingsWidget::updateCurrentGridItem);
    connect(ui->setDefaultBtn, &QPushButton::clicked, this, &GridSettingsWidget::setDefaultClicked);
    connect(ui->addGridBtn, &QToolButton::clicked, this, &GridSettingsWidget::addNewGrid);
    connect(ui->listWidget, &QListWidget::itemSelectionChanged, this, &GridSettingsWidget::selectionChanged);
    // With no grids yet the form starts disabled; only the add button stays live.
    updateStateOfWidgets();
}

GridSettingsWidget::~GridSettingsWidget() = default;

GridData GridSettingsWidget::recordOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).value<GridData>();
}

// Example: 350 + 20 = 370 gives 10, and 170 + 20 = 190 gives -170.
double GridSettingsWidget::trueAzimuth(double azimuth, double declination) {
    // remainder() lands in [-180, 180] for any sum, also for angles a spin box would not allow.
    return std::remainder(azimuth + declination, 360.0);
}

QString GridSettingsWidget::trueAzimuthText(double azimuth, double declination) {
    // Six significant digits, so 12.3456789 shows as "12.3457 °".
    return QStringLiteral("%1 %2").arg(QString::number(trueAzimuth(azimuth, declination), 'g', 6)).arg(degreeSign);
}

void GridSettingsWidget::loadGrids(const QString& projectPath) {
    const QVector<GridData> grids = GridManager::getInstance(projectPath)->grids();
    // A repeated id keeps only the last copy in loadedGrids, but each copy still gets its own list
    // item.
    for (GridData grid : grids) {
        loadedGrids.insert(grid.id, grid);
        addGrid(grid);
    }
    // addGrid made each new item current in turn, so the first row is made current again to show
    // the first grid.
    if (ui->listWidget->count() > 0)
        ui->listWidget->setCurrentRow(0);
    updateStateOfWidgets();
}

// Rows are read in order, with each item's record as it stands, including edits not yet saved.
QVector<GridData> GridSettingsWidget::getGrids() const {
    QVector<GridData> grids;
    for (int row = 0; row < ui->listWidget->count(); ++row)
        grids.append(recordOf(ui->listWidget->item(row)));
    return grids;
}

void GridSettingsWidget::addGrid(GridData& grid) {
    auto* item = new QListWidgetItem(grid.name, ui->listWidget);
    updateListItemData(grid, item);
    // Making the item current moves the selection to it, and selectionChanged then shows it in the
    // form.
    ui->listWidget->setCurrentItem(item);
    updateStateOfWidgets();
    // The first grid added becomes default, and a later grid flagged default takes the flag over;
    // with several flagged, the last one wins.
    if (grid.isDefault || !defaultItem)
        setDefaultGrid(item);
}

void GridSettingsWidget::addNewGrid() {
    GridData grid;
    grid.id = QUuid::createUuid().toString();
    // The name comes from the list position, so with two grids the next is "Grid 3". Two grids may
    // share a name but not an id.
    grid.name = tr("Grid %1").arg(ui->listWidget->count() + 1);
    addGrid(grid);
    // A grid added beside loaded ones does not raise gridsChanged by itself; only a grid added
    // when none were loaded does.
    if (loadedGrids.isEmpty())
        gridsChanged = true;
}

void GridSettingsWidget::updateStateOfWidgets() {
    const bool any = ui->listWidget->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->nameLineEdit, ui->latitudeSpinBox, ui->longitudeSpinBox,
                                                      ui->azimuthSpinBox, ui->declinationSpinBox, ui->setDefaultBtn})
        w->setEnabled(any);
    ui->addGridBtn->setEnabled(true);
}

void GridSettingsWidget::blockWidgetSignals(bool block) {
    // Blocking keeps updateCurrentGridItem from running after each single setter. Otherwise it
    // would store a record that mixes the new name with the previous grid's coordinates.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->nameLineEdit, ui->latitudeSpinBox, ui->longitudeSpinBox,
                                                      ui->azimuthSpinBox, ui->declinationSpinBox})
        w->blockSignals(block);
}

void GridSettingsWidget::selectionChanged() {
    const QList<QListWidgetItem*> selected = ui->listWidget->selectedItems();
    // Reselecting the shown item returns early, so the form keeps what it holds.
    if (selected.isEmpty() || selected.first() == shownItem)
        return;
    shownItem = selected.first();
    const GridData grid = recordOf(shownItem);
    blockWidgetSignals(true);
    ui->nameLineEdit->setText(grid.name);
    ui->latitudeSpinBox->setValue(grid.lat);
    ui->longitudeSpinBox->setValue(grid.lon);
    ui->azimuthSpinBox->setValue(grid.azimuth);
    ui->declinationSpinBox->setValue(grid.declination);
    // The label is set here because the blocked spin boxes do not trigger updateCurrentGridItem.
    ui->trueAzimuthLbl->setText(trueAzimuthText(grid.azimuth, grid.declination));
    blockWidgetSignals(false);
}

void GridSettingsWidget::updateCurrentGridItem() {
    QListWidgetItem* item = ui->listWidget->currentItem();
    if (!item)
        return;
    const GridData stored = recordOf(item);
    // A fresh record built from the form. Only the id comes from the stored record, and the
    // default flag comes from defaultItem.
    GridData grid;
    grid.id = stored.id;
    grid.name = ui->nameLineEdit->text();
    grid.lat = valueOf(ui->latitudeSpinBox, stored.lat);
    grid.lon = valueOf(ui->longitudeSpinBox, stored.lon);
    grid.azimuth = valueOf(ui->azimuthSpinBox, stored.azimuth);
    grid.declination = valueOf(ui->declinationSpinBox, stored.declination);
    grid.isDefault = item == defaultItem;
    updateListItemData(grid, item);
    ui->trueAzimuthLbl->setText(trueAzimuthText(grid.azimuth, grid.declination));

    // Only a loaded grid can raise gridsChanged; edits to grids added in this session never do.
    // Undoing an edit leaves the flag set.
    const auto loaded = loadedGrids.constFind(grid.id);
    if (loaded != loadedGrids.constEnd() && *loaded != grid)
        gridsChanged = true;
}

void GridSettingsWidget::updateListItemData(GridData grid, QListWidgetItem* item) {
    // The flag comes from defaultItem, not from grid.isDefault, so callers must set defaultItem
    // before relabelling.
    const bool isDefault = item == defaultItem;
    // The label is the name plus the plain sum of the angles. For example, azimuth 30 and
    // declination 5 give "Grid 1 (35°)". The default item also gets " (Default)" and bold text.
    item->setText(QStringLiteral("%1 (%2%3)%4")
                      .arg(grid.name, QString::number(grid.azimuth + grid.declination, 'g', 6), degreeSign,
                           isDefault ? tr(" (Default)") : QString()));
    QFont font = item->font();
    font.setWeight(isDefault ? QFont::Bold : QFont::Normal);
    item->setFont(font);
    item->setData(Qt::UserRole, QVariant::fromValue(grid));
}

void GridSettingsWidget::setDefaultGrid(QListWidgetItem* item) {
    if (!item)
        item = ui->listWidget->currentItem();
    if (!item)
        return;
    QListWidgetItem* previous = defaultItem;
    // defaultItem moves before either item is relabelled, so updateListItemData drops the bold
    // from the old item and puts it on the new one.
    defaultItem = item;
    if (previous && previous != item) {
        GridData cleared = recordOf(previous);
        cleared.isDefault = false;
        updateListItemData(cleared, previous);
    }
    GridData grid = recordOf(item);
    grid.isDefault = true;
    updateListItemData(grid, item);
}

void GridSettingsWidget::setDefaultClicked() {
    setDefaultGrid();
    // Only moving the default onto a loaded grid raises gridsChanged.
    if (defaultItem && loadedGrids.contains(recordOf(defaultItem).id))
        gridsChanged = true;
}
