/*
 * Serves as the shared base of the calibration pages. setup wires a proxy-filtered tree, a
 * metadata table, a plot and the buttons to the shared model, and the derived page supplies
 * drawCurrentFile and a Kind naming its table columns, labels and plot settings. A change of the
 * tree's current row is mapped to the source model and narrowed to the file row it stands for.
 * That row is kept in m_currentFile, through which drawing, the table, export and rating edits all
 * read the file. setup must run before any slot, because they all use the proxy, selection model
 * and form pointers it sets.
 */
#include "calibration/CalibrationTab.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalTreeProxyModel.h"
#include "calibration/CalibrationManPlot.h"
#include "calibration/CalibrationModel.h"
#include "calibration/CalibrationStarWidget.h"
#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>

namespace {
// The calibration's position as the program shows positions elsewhere: degrees with a hemisphere,
// metres. The file stores them as floats, whose plain text reads "-123.0999984741211".
QString positionText(const CalBaseItem& file, int column) {
    // A column the model cannot give as a number falls back to its display text.
    bool ok = false;
    const double value = file.data(column, Qt::UserRole).toDouble(&ok);
    if (!ok)
        return file.data(column, Qt::DisplayRole).toString();
    // 0, 0 is what a calibration made without a position fix stores.
    const bool noFix = file.data(CalDataItem::Latitude, Qt::UserRole).toDouble() == 0.0 &&
                       file.data(CalDataItem::Longitude, Qt::UserRole).toDouble() == 0.0;
    // Latitude and longitude become hemisphere text unless both are zero. Any other column is
    // printed as metres to six significant digits, e.g. 123.0999984741211 becomes "123.1 m".
    switch (column) {
    case CalDataItem::Latitude: return noFix ? QStringLiteral("N/A") : VeltropUtil::getFormattedLatitudeCoord(value);
    case CalDataItem::Longitude: return noFix ? QStringLiteral("N/A") : VeltropUtil::getFormattedLongitudeCoord(value);
    default: return QString::number(value, 'g', 6) + QStringLiteral(" m");
    }
}
} // namespace

CalibrationTab::CalibrationTab(UniversalCalibrationType type, int serial, CalibrationModel* model, LayoutMode mode,
                               bool defaultOnly, QWidget* parent)
    : QWidget(parent), m_typeFilter(type), m_serialFilter(serial), m_model(model), m_layoutMode(mode),
      m_defaultOnly(defaultOnly) {}

// The Form is value-initialised to null pointers, so a page destroyed before setup saves nothing.
CalibrationTab::~CalibrationTab() {
    if (m_form.splitter)
        saveSettings();
}

void CalibrationTab::setup(const Form& form, const Kind& kind, CalTreeProxyModel* proxy) {
    m_form = form;
    m_kind = kind;
    m_proxy = proxy;
    m_proxy->setSourceModel(m_model);
    m_proxy->setDefaultOnly(m_defaultOnly);
    // The selection model belongs to this page and works in proxy indexes. Every index taken from
    // it is mapped to the source model before it is handed to the model.
    m_selection = new QItemSelectionModel(m_proxy, this);

    // A page limited to one type or serial shows only those calibrations and cannot add files.
    if (m_typeFilter != UNIVERSAL_CAL_UNKNOWN || m_serialFilter != 0) {
        m_proxy->setCalTypes({m_typeFilter});
        // The proxy's "every serial" is -1, the page's 0.
        m_proxy->setSerialFilter(m_serialFilter == 0 ? -1 : m_serialFilter);
        m_form.addButton->setEnabled(false);
    }

    QTreeView* tree = m_form.treeView;
    tree->setModel(m_proxy);
    tree->setSelectionModel(m_selection);
    // Both slots run on the same signal in connection order: the first file is selected and drawn
    // before the table is refilled.
    connect(m_model, &CalibrationModel::calibrationsAdded, this, &CalibrationTab::selectTopLevelCalFile);
    connect(m_model, &CalibrationModel::calibrationsAdded, this, &CalibrationTab::refreshTable);
    connect(m_model, &CalibrationModel::calibrationsRemoved, this, &CalibrationTab::onCalDeleted);
    connect(m_model, &CalibrationModel::defaultCalChanged, this, &CalibrationTab::onDefaultCalChanged);

    QTableWidget* table = m_form.tableWidget;
    table->setColumnCount(2);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 100);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setHorizontalHeaderLabels({tr("Meta Type"), tr("Meta Data")});

    // Only the new current index is used; the previous one is dropped.
    connect(m_selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { currentItemChanged(current); });
    // Expanding a branch widens the expanded column to fit its newly shown rows.
    connect(tree, &QTreeView::expanded, tree, [tree](const QModelIndex& index) { tree->resizeColumnToContents(index.column()); });
    tree->sortByColumn(0, Qt::AscendingOrder);

    connect(m_form.addButton, &QPushButton::clicked, this, &CalibrationTab::slotAddBtnClick);
    connect(m_form.setDefault, &QPushButton::clicked, this, &CalibrationTab::slotSetDefaultBtnClick);
    connect(m_form.deleteButton, &QPushButton::clicked, this, &CalibrationTab::slotDeleteBtnClick);
    connect(m_form.exportCalButton, &QPushButton::clicked, this, &CalibrationTab::slotExportCalBtnClick);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTreeView::customContextMenuRequested, this, &CalibrationTab::customContextMenu);

    // The label column is built now, so the table has its rows before any file is chosen.
    populateTable();

    m_menu = new QMenu(this);
    // The Set Preferred action is kept so that its enabled state can follow the setDefault button.
    m_setPreferredAction = m_menu->addAction(QIcon(QStringLiteral(":/icons/fugue/gear--plus.png")), tr("Set Preferred"),
                                             this, &CalibrationTab::slotSetDefaultBtnClick);
    m_menu->addAction(QIcon(QStringLiteral(":/icons/fugue/document-stamp.png")), tr("Export"), this,
                      &CalibrationTab::slotExportCalBtnClick);
    m_menu->addAction(QIcon(QStringLiteral(":/icons/fugue/minus-circle.png")), tr("Remove"), this,
                      &CalibrationTab::slotDeleteBtnClick);

    // In the field-QC layout the page is view-only: the buttons are hidden, no Delete shortcut is
    // made, and customContextMenu refuses to open the menu.
    if (m_layoutMode == LayoutFieldQC) {
        for (QPushButton* b : {m_form.addButton, m_form.setDefault, m_form.exportCalButton, m_form.deleteButton})
            b->hide();
    } else {
        auto* del = new QShortcut(QKeySequence::Delete, this, nullptr, nullptr, Qt::WindowShortcut);
        connect(del, &QShortcut::activated, this, &CalibrationTab::slotDeleteBtnClick);
    }

    m_form.plot->setup(m_kind.amplitudeType, m_kind.phaseUpper);
    // Until the user moves them: room for the tree's and the table's texts, the rest for the curves.
    m_form.splitter2->setStretchFactor(1, 1);
    m_form.splitter2->setSizes({400, 560});
}

CalBaseItem* CalibrationTab::currentFile() const {
    return m_currentFile.isValid() ? m_model->itemFromIndex(m_currentFile) : nullptr;
}

QString CalibrationTab::currentFilePath() const {
    CalBaseItem* file = currentFile();
    if (!file)
        return QString();
    // The path is the file's FileName column resolved against the model's calibration folder. It
    // is empty when no file is shown.
    return m_model->calDir().absoluteFilePath(file->data(CalDataItem::FileName, Qt::DisplayRole).toString());
}

void CalibrationTab::populateTable() {
    QTableWidget* table = m_form.tableWidget;
    table->clearContents();
    // Gives one row per Kind label, with the label in column 0 (also kept as its user data) and an
    // empty value cell in column 1 for refreshTable to fill. Neither cell carries the editable
    // flag.
    table->setRowCount(m_kind.tableLabels.size());
    for (int row = 0; row < m_kind.tableLabels.size(); ++row) {
        auto* label = new QTableWidgetItem(m_kind.tableLabels.at(row));
        label->setData(Qt::UserRole, m_kind.tableLabels.at(row));
        label->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, 0, label);
        auto* value = new QTableWidgetItem();
        value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, 1, value);
    }
}

QModelIndex CalibrationTab::fileRowOf(const QModelIndex& sourceRow) const {
    CalBaseItem* item = m_model->itemFromIndex(sourceRow);
    if (!sourceRow.isValid() || !item)
        return QModelIndex();
    // A serial-number row stands for that serial's default file as the model reports it, and a
    // data row stands for itself at column 0. A channel row stands for its parent file only on
    // pages whose Kind has channel rows; any other level stands for no file.
    switch (item->level()) {
    case CalBaseItem::SerialLevel: return m_model->getDefaultCalIndex(sourceRow.sibling(sourceRow.row(), 0), 0);
    case CalBaseItem::DataLevel: return sourceRow.sibling(sourceRow.row(), 0);
    case CalBaseItem::ChanLevel: return m_kind.hasChannelRows ? sourceRow.parent() : QModelIndex();
    default: return QModelIndex();
    }
}

// Unlike fileRowOf, only a file row itself counts here, so delete and prefer do nothing while a
// serial or channel row is current.
QModelIndex CalibrationTab::currentFileRow() const {
    const QModelIndex source = m_proxy->mapToSource(m_selection->currentIndex());
    CalBaseItem* item = m_model->itemFromIndex(source);
    if (!source.isValid() || !item || item->level() != CalBaseItem::DataLevel)
        return QModelIndex();
    return source.sibling(source.row(), 0);
}

// Drops all table rows, not just their values, empties the plot and disables every action, since
// nothing is shown.
void CalibrationTab::clearShown() {
    m_currentFile = QPersistentModelIndex();
    m_form.tableWidget->clearContents();
    m_form.tableWidget->setRowCount(0);
    m_form.plot->clearPlot();
    m_form.deleteButton->setEnabled(false);
    m_form.setDefault->setEnabled(false);
    m_form.exportCalButton->setEnabled(false);
    m_setPreferredAction->setEnabled(false);
}

// An invalid index and a row standing for no file both clear the page.
void CalibrationTab::currentItemChanged(const QModelIndex& index) {
    if (!index.isValid()) {
        clearShown();
        return;
    }
    const QModelIndex source = m_proxy->mapToSource(index);
    const QModelIndex file = fileRowOf(source);
    if (!file.isValid()) {
        clearShown();
        return;
    }
    // The file is stored before drawing, because drawCurrentFile and refreshTable both read it
    // through currentFile.
    m_currentFile = file;
    CalBaseItem* selected = m_model->itemFromIndex(source);
    drawCurrentFile(selected);

    CalBaseItem* fileItem = currentFile();
    // The buttons act only when the file row itself is chosen. Export also needs a non-zero
    // serial, read as text from Kind's serial column, and Prefer also needs the file not to be the
    // default already. For example, choosing the row of serial 1234 draws its default file but
    // leaves all four controls disabled.
    const bool isFile = selected == fileItem;
    const int serial = fileItem->data(m_kind.serialColumn, Qt::UserRole).toString().toInt();
    const bool canExport = isFile && serial != 0;
    const bool canPrefer = canExport && !fileItem->data(CalDataItem::IsDefault, Qt::UserRole).toBool();
    m_form.deleteButton->setEnabled(isFile);
    m_form.exportCalButton->setEnabled(canExport);
    m_form.setDefault->setEnabled(canPrefer);
    m_setPreferredAction->setEnabled(canPrefer);
    refreshTable();
}

void CalibrationTab::refreshTable() {
    CalBaseItem* file = currentFile();
    if (!file)
        return;
    // The label rows are rebuilt each time, so each value cell starts empty for this file.
    populateTable();
    QTableWidget* table = m_form.tableWidget;
    // A KVR-4E receiver file shows N/A in every position column, whatever it stores.
    const bool legacyReceiver = file->data(CalDataItem::RxType, Qt::DisplayRole).toString() == QLatin1String("KVR-4E");
    for (int row = 0; row < m_kind.tableColumns.size(); ++row) {
        const int column = m_kind.tableColumns.at(row);
        if (column == CalDataItem::UserRating) {
            // The stored rating goes to the star widget unchanged, marker included. Its clicks
            // write back through setUserRating.
            const auto rating = static_cast<uint8_t>(file->data(column, Qt::UserRole).toUInt());
            auto* stars = new CalibrationStarWidget(rating);
            table->setCellWidget(row, 1, stars);
            connect(stars, &CalibrationStarWidget::userRatingChanged, this, &CalibrationTab::setUserRating);
        } else if (legacyReceiver && column >= CalDataItem::Latitude && column <= CalDataItem::Altitude) {
            table->item(row, 1)->setText(QStringLiteral("N/A"));
        } else if (column >= CalDataItem::Latitude && column <= CalDataItem::Altitude) {
            table->item(row, 1)->setText(positionText(*file, column));
        } else {
            table->item(row, 1)->setText(file->data(column, Qt::DisplayRole).toString());
        }
    }
    // Stretching of the last section is switched off while columns are sized to their contents,
    // then restored so that the value column fills the remaining width.
    table->horizontalHeader()->setStretchLastSection(false);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    m_form.splitter->refresh();
}

// A file already shown is only redrawn. Otherwise the first file under the first serial of the
// first type, in the proxy's sorted order, becomes current.
void CalibrationTab::selectTopLevelCalFile() {
    if (CalBaseItem* file = currentFile()) {
        drawCurrentFile(file);
        return;
    }
    const QModelIndex type = m_proxy->index(0, 0);
    const QModelIndex serial = type.isValid() ? m_proxy->index(0, 0, type) : QModelIndex();
    const QModelIndex file = serial.isValid() ? m_proxy->index(0, 0, serial) : QModelIndex();
    if (!file.isValid())
        return;
    m_selection->setCurrentIndex(file, QItemSelectionModel::Select | QItemSelectionModel::Current |
                                           QItemSelectionModel::Rows);
    // Also when the row was already current, so the file is drawn in any case.
    if (m_kind.hasChannelRows)
        currentItemChanged(file);
}

// The rating goes to the UserRating column of the file that the current row stands for. Rating
// while a serial row is current therefore rates that serial's default file.
void CalibrationTab::setUserRating(uint8_t rating) {
    const QModelIndex file = fileRowOf(m_proxy->mapToSource(m_selection->currentIndex()));
    if (!file.isValid())
        return;
    m_model->setData(file.sibling(file.row(), CalDataItem::UserRating), static_cast<unsigned>(rating), Qt::EditRole);
}

void CalibrationTab::slotAddBtnClick() {
    const QStringList files = VtFileDialog::getOpenFileNames(m_kind.dialogKey, this, tr("Select a calibration file"),
                                                             QString(), m_kind.fileFilter, nullptr,
                                                             QFileDialog::Options(), QString());
    // The chosen names are passed to the model unchanged, including an empty list from a cancelled
    // dialog.
    m_model->addCalibrationFiles(files);
    m_form.treeView->viewport()->update();
}

void CalibrationTab::slotDeleteBtnClick() {
    // Only a file row is ever handed on: a serial number or channel row is no file to delete.
    const QModelIndex file = currentFileRow();
    if (file.isValid() && currentFile())
        emit m_model->confirmCalChange(file, 1);
}

void CalibrationTab::slotSetDefaultBtnClick() {
    const QModelIndex file = currentFileRow();
    if (file.isValid())
        emit m_model->confirmCalChange(file, 0);
}

// After a removal nothing stays selected and the page is emptied.
void CalibrationTab::onCalDeleted() {
    m_selection->clear();
    clearShown();
}

// The newly preferred file cannot be preferred again, so both Prefer controls are disabled.
void CalibrationTab::onDefaultCalChanged() {
    m_form.treeView->setFocus();
    m_form.setDefault->setEnabled(false);
    m_setPreferredAction->setEnabled(false);
}

void CalibrationTab::slotExportCalBtnClick() {
    if (currentFile())
        emit exportFile(QDir::toNativeSeparators(currentFilePath()));
}

void CalibrationTab::customContextMenu(const QPoint& point) {
    // The menu opens only on a file row, never in the field-QC layout. It appears at the cursor,
    // not at the given point.
    if (!m_form.treeView->indexAt(point).isValid() || !currentFileRow().isValid() || m_layoutMode == LayoutFieldQC)
        return;
    m_menu->exec(QCursor::pos());
}

void CalibrationTab::setEnableEditing(bool enable) {
    // The star widget sits in the value column of the row Kind maps to UserRating. With no such
    // row, or no widget yet because no file was shown, a warning is logged and nothing changes.
    const int row = m_kind.tableColumns.indexOf(CalDataItem::UserRating);
    QWidget* stars = row < 0 ? nullptr : m_form.tableWidget->cellWidget(row, 1);
    if (!stars) {
        qWarning() << "attempted to access nullptr calibration cell widget";
        return;
    }
    stars->setEnabled(enable);
}

// Size and splitter states come from the page's own settings group. A saved position is applied
// only when VeltropUtil::pointExistsInScreenGeometry accepts it.
void CalibrationTab::loadSettings() {
    QSettings settings;
    settings.beginGroup(m_kind.settingsGroup);
    if (settings.contains(QStringLiteral("size")))
        resize(settings.value(QStringLiteral("size")).toSize());
    if (settings.contains(QStringLiteral("position"))) {
        const QPoint position = settings.value(QStringLiteral("position")).toPoint();
        if (VeltropUtil::pointExistsInScreenGeometry(position))
            move(position);
    }
    m_form.splitter->restoreState(settings.value(QStringLiteral("splitter1Size")).toByteArray());
    m_form.splitter2->restoreState(settings.value(QStringLiteral("splitter2Size")).toByteArray());
}

void CalibrationTab::saveSettings() {
    QSettings settings;
    settings.beginGroup(m_kind.settingsGroup);
    settings.setValue(QStringLiteral("position"), pos());
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("splitter1Size"), m_form.splitter->saveState());
    settings.setValue(QStringLiteral("splitter2Size"), m_form.splitter2->saveState());
}
