/*
 * Subclasses choose the columns (fields), the recordings they serve and the channel type; this
 * panel copies those channel values of the shown recording into `loaded` and a working copy
 * `shown`, draws `shown` as a table, and sends every edit through editValue into `shown`.
 * submitChanges writes to the model only the editable values that differ from `loaded`, and
 * revertChanges or clearData reload from scratch. The `building` flag marks the panel's own table
 * writes, so the itemChanged they cause is not taken for a user edit.
 */
#include "receditors/ChanTablePanel.h"

#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecordingProxyModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QTableWidget>
#include <QVBoxLayout>

ChanTablePanel::ChanTablePanel(QWidget* parent) : ChanMetaWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new QTableWidget(this);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table);
    // A user's edit of an item is turned into a typed value by the field's kind and sent to
    // editValue under the panel column; combo boxes report through their own `activated`
    // connection instead.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // While rebuildTable or editValue is writing items, itemChanged fires for them too; those
        // calls are ignored here.
        if (building || item->row() >= rowTags.size())
            return;
        const QList<Field> fs = fields();
        if (item->column() >= fs.size())
            return;
        const Field& f = fs[item->column()];
        QVariant value;
        switch (f.kind) {
        case Field::Check: value = item->checkState() == Qt::Checked; break;
        // Unparsable text becomes 0 (and 0.0 for numbers) rather than being rejected.
        case Field::Number: value = item->text().toDouble(); break;
        case Field::Integer: value = item->text().toInt(); break;
        default: value = item->text(); break;
        }
        editValue(rowTags[item->row()], f.column, value);
    });
    hide();
}

// First field whose panel column matches; `out` is left untouched when none does.
bool ChanTablePanel::fieldFor(int column, Field* out) const {
    for (const Field& f : fields()) {
        if (f.column == column) {
            *out = f;
            return true;
        }
    }
    return false;
}

QModelIndex ChanTablePanel::channelCell(const QString& tag, int column) const {
    if (!recording.isValid() || !channelRows.contains(tag))
        return {};
    // Channels are child rows of the recording's column-0 index, at the row number recorded by
    // loadRecordingData; `column` is a channel model column (submitChanges passes modelColumn).
    return recording.model()->index(channelRows.value(tag), column, recording.sibling(recording.row(), 0));
}



// Every load starts from empty maps, so an invalid index or a recording type the subclass does not
// serve leaves no rows and a hidden panel.
void ChanTablePanel::loadRecordingData(const QModelIndex& rec) {
    ChanMetaWidget::loadRecordingData(rec);
    rowTags.clear();
    channelRows.clear();
    shown.clear();
    loaded.clear();
    const auto type = static_cast<RecordingType>(
        recording.isValid() ? recording.sibling(recording.row(), RecordingDataCol::RecordingTypeCol).data().toInt()
                            : REC_TYPE_UNKNOWN);
    if (recording.isValid() && servesRecording(type)) {
        const QAbstractItemModel* m = recording.model();
        for (int r = 0; r < m->rowCount(recording); ++r) {
            const int chanType = m->index(r, ChannelDataCols::ChanTypeCol, recording).data().toInt();
            // A channelType() of -1 keeps channels of every type.
            if (channelType() >= 0 && chanType != channelType())
                continue;
            const QString tag = m->index(r, ChannelDataCols::ChanTag, recording).data().toString();
            rowTags << tag;
            channelRows.insert(tag, r);
            for (const Field& f : fields()) {
                const QModelIndex cell = m->index(r, f.modelColumn, recording);
                // UserRole is preferred so a field keeps the raw value (for example a sensor id)
                // where the model offers one, falling back to the displayed value.
                QVariant v = cell.data(Qt::UserRole);
                if (!v.isValid())
                    v = cell.data(Qt::DisplayRole);
                loaded[tag][f.column] = v;
            }
        }
        // Rows are listed in string order of tag, so "E10" comes before "E2".
        std::sort(rowTags.begin(), rowTags.end());
    }
    // `shown` starts equal to `loaded`; only the later differences count as edits.
    shown = loaded;
    rebuildTable();
}

QString ChanTablePanel::sensorName(int id) const {
    if (!sensorModel)
        return QString::number(id);
    // The sensor model's column 1 for that id, which getData also uses for display.
    return sensorModel->dataAtSensorID(id, 1, Qt::DisplayRole).toString();
}

void ChanTablePanel::setCell(int row, const Field& f, const QVariant& value) {
    // The table column is the field's position in fields(); a field not found there (-1) is drawn
    // in column 0.
    const int col = std::max(0, static_cast<int>(fields().indexOf(f)));
    // An editable sensor field becomes a combo box listing sensor column 1 with column 0 as item
    // data; an id not in the list leaves no entry selected.
    if (f.kind == Field::Sensor && sensorModel && f.editable) {
        auto* box = new QComboBox(table);
        for (int r = 0; r < sensorModel->rowCount(); ++r)
            box->addItem(sensorModel->data(sensorModel->index(r, 1)).toString(),
                         sensorModel->data(sensorModel->index(r, 0)));
        box->setCurrentIndex(box->findData(value.toInt()));
        const QString tag = rowTags[row];
        const int column = f.column;
        // `activated` fires only on a user's choice, so setting the current index above does not
        // count as an edit.
        connect(box, QOverload<int>::of(&QComboBox::activated), this,
                [this, box, tag, column](int i) { editValue(tag, column, box->itemData(i)); });
        if (eventFilter)
            box->installEventFilter(eventFilter);
        table->setCellWidget(row, col, box);
        return;
    }
    auto* item = new QTableWidgetItem;
    if (f.kind == Field::Check)
        item->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
    else if (f.kind == Field::Sensor)
        item->setText(sensorName(value.toInt()));
    else
        item->setText(value.toString());
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (f.editable)
        flags |= f.kind == Field::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    item->setFlags(flags);
    table->setItem(row, col, item);
}

void ChanTablePanel::rebuildTable() {
    // Set for the whole rebuild, so the itemChanged signals from setItem below are dropped by the
    // constructor's handler.
    building = true;
    const QList<Field> fs = fields();
    table->clear();
    table->setColumnCount(fs.size());
    table->setRowCount(rowTags.size());
    QStringList headers;
    for (const Field& f : fs)
        headers << f.header;
    table->setHorizontalHeaderLabels(headers);
    table->setVerticalHeaderLabels(rowTags);
    for (int r = 0; r < rowTags.size(); ++r) {
        for (const Field& f : fs)
            setCell(r, f, shown[rowTags[r]][f.column]);
        decorateRow(r, rowTags[r]);
    }
    // Header height plus 4 plus each row's size hint gives a fixed height that shows every row
    // with the vertical scroll bar off.
    int height = table->horizontalHeader()->sizeHint().height() + 4;
    for (int r = 0; r < rowTags.size(); ++r)
        height += table->verticalHeader()->sectionSizeHint(r);
    table->setFixedHeight(height);
    setVisible(!rowTags.isEmpty());
    building = false;
}

QVariant ChanTablePanel::getData(const QString& tag, int column, QVariant role) const {
    if (!shown.contains(tag) || !shown[tag].contains(column))
        return {};
    const QVariant v = shown[tag][column];
    Field f{};
    // For a sensor field, an invalid role or DisplayRole gives the sensor's name, and any other
    // role gives the stored id.
    if (fieldFor(column, &f) && f.kind == Field::Sensor && (!role.isValid() || role.toInt() == Qt::DisplayRole))
        return sensorName(v.toInt());
    return v;
}

bool ChanTablePanel::editValue(const QString& tag, int column, const QVariant& value) {
    Field copy{};
    if (!fieldFor(column, &copy) || !shown.contains(tag))
        return false;
    // An unchanged value still counts as success, but it emits nothing.
    if (shown[tag][column] == value)
        return true;
    shown[tag][column] = value;
    if (!building) {
        const int row = rowTags.indexOf(tag);
        const int col = fields().indexOf(copy);
        // The cell is redrawn from the stored value (a combo box keeps showing itself); `building`
        // is set around it so the resulting itemChanged does not call editValue again.
        if (row >= 0 && col >= 0 && !table->cellWidget(row, col)) {
            building = true;
            setCell(row, copy, value);
            building = false;
        }
    }
    valueEdited(tag, copy);
    emit dataChanged();
    return true;
}

// Each editable value whose shown copy differs from the loaded one is written with EditRole to its
// channel cell, and then becomes the new loaded value, so submitting twice writes once.
void ChanTablePanel::submitChanges() {
    if (!recording.isValid())
        return;
    // The persistent index only hands out a const model.
    QAbstractItemModel* m = const_cast<QAbstractItemModel*>(recording.model());
    for (const QString& tag : rowTags) {
        for (const Field& f : fields()) {
            if (!f.editable || shown[tag][f.column] == loaded[tag][f.column])
                continue;
            m->setData(channelCell(tag, f.modelColumn), shown[tag][f.column], Qt::EditRole);
            loaded[tag][f.column] = shown[tag][f.column];
        }
    }
}

void ChanTablePanel::revertChanges() { loadRecordingData(recording); }

void ChanTablePanel::clearData() { loadRecordingData(QModelIndex()); }

// Removing first ensures each combo box holds the filter once even when this is called repeatedly.
void ChanTablePanel::applyEventFilter() {
    if (!eventFilter)
        return;
    for (QComboBox* box : table->findChildren<QComboBox*>()) {
        box->removeEventFilter(eventFilter);
        box->installEventFilter(eventFilter);
    }
}

// Only a count of 0 or less acts, emptying the panel; a positive count keeps every row.
void ChanTablePanel::resize(int count) {
    if (count <= 0)
        loadRecordingData(QModelIndex());
}
