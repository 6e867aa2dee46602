#include "receditors/ChanMetaWidget.h"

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

ChanMetaWidget::ChanMetaWidget(QWidget* parent) : MetadataWidgetInterface(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new QTableWidget(this);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table);
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (building || item->row() >= rowTags.size())
            return;
        const QList<Field> fs = fields();
        if (item->column() >= fs.size())
            return;
        const Field& f = fs[item->column()];
        QVariant value;
        switch (f.kind) {
        case Field::Check: value = item->checkState() == Qt::Checked; break;
        case Field::Number: value = item->text().toDouble(); break;
        case Field::Integer: value = item->text().toInt(); break;
        default: value = item->text(); break;
        }
        editValue(rowTags[item->row()], f.column, value);
    });
    hide();
}

bool ChanMetaWidget::fieldFor(int column, Field* out) const {
    for (const Field& f : fields()) {
        if (f.column == column) {
            *out = f;
            return true;
        }
    }
    return false;
}

QModelIndex ChanMetaWidget::channelIndex(const QString& tag, int column) const {
    if (!recording.isValid() || !channelRows.contains(tag))
        return {};
    return recording.model()->index(channelRows.value(tag), column, recording.sibling(recording.row(), 0));
}

void ChanMetaWidget::setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* m) {
    recordingModel = model;
    mapper = m;
}

void ChanMetaWidget::setEventFilter(VtEventFilter* filter) { eventFilter = filter; }

void ChanMetaWidget::loadRecordingData(const QModelIndex& rec) {
    recording = rec.isValid() ? rec.sibling(rec.row(), 0) : QModelIndex();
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
            if (channelType() >= 0 && chanType != channelType())
                continue;
            const QString tag = m->index(r, ChannelDataCols::ChanTag, recording).data().toString();
            rowTags << tag;
            channelRows.insert(tag, r);
            for (const Field& f : fields()) {
                const QModelIndex cell = m->index(r, f.modelColumn, recording);
                QVariant v = cell.data(Qt::UserRole);
                if (!v.isValid())
                    v = cell.data(Qt::DisplayRole);
                loaded[tag][f.column] = v;
            }
        }
        std::sort(rowTags.begin(), rowTags.end());
    }
    shown = loaded;
    rebuildTable();
}

QString ChanMetaWidget::sensorName(int id) const {
    if (!sensorModel)
        return QString::number(id);
    return sensorModel->dataAtSensorID(id, 1, Qt::DisplayRole).toString();
}

void ChanMetaWidget::setCell(int row, const Field& f, const QVariant& value) {
    const int col = std::max(0, static_cast<int>(fields().indexOf(f)));
    if (f.kind == Field::Sensor && sensorModel && f.editable) {
        auto* box = new QComboBox(table);
        for (int r = 0; r < sensorModel->rowCount(); ++r)
            box->addItem(sensorModel->data(sensorModel->index(r, 1)).toString(),
                         sensorModel->data(sensorModel->index(r, 0)));
        box->setCurrentIndex(box->findData(value.toInt()));
        const QString tag = rowTags[row];
        const int column = f.column;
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

void ChanMetaWidget::rebuildTable() {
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
    int height = table->horizontalHeader()->sizeHint().height() + 4;
    for (int r = 0; r < rowTags.size(); ++r)
        height += table->verticalHeader()->sectionSizeHint(r);
    table->setFixedHeight(height);
    setVisible(!rowTags.isEmpty());
    building = false;
}

QVariant ChanMetaWidget::getData(const QString& tag, int column, QVariant role) const {
    if (!shown.contains(tag) || !shown[tag].contains(column))
        return {};
    const QVariant v = shown[tag][column];
    Field f{};
    if (fieldFor(column, &f) && f.kind == Field::Sensor && (!role.isValid() || role.toInt() == Qt::DisplayRole))
        return sensorName(v.toInt());
    return v;
}

bool ChanMetaWidget::editValue(const QString& tag, int column, const QVariant& value) {
    Field copy{};
    if (!fieldFor(column, &copy) || !shown.contains(tag))
        return false;
    if (shown[tag][column] == value)
        return true;
    shown[tag][column] = value;
    if (!building) {
        const int row = rowTags.indexOf(tag);
        const int col = fields().indexOf(copy);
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

void ChanMetaWidget::submitChanges() {
    if (!recording.isValid())
        return;
    QAbstractItemModel* m = const_cast<QAbstractItemModel*>(recording.model());
    for (const QString& tag : rowTags) {
        for (const Field& f : fields()) {
            if (!f.editable || shown[tag][f.column] == loaded[tag][f.column])
                continue;
            m->setData(channelIndex(tag, f.modelColumn), shown[tag][f.column], Qt::EditRole);
            loaded[tag][f.column] = shown[tag][f.column];
        }
    }
}

void ChanMetaWidget::revertChanges() { loadRecordingData(recording); }

void ChanMetaWidget::clearData() { loadRecordingData(QModelIndex()); }

ChanMetaWidget::RowWidget::~RowWidget() {
    for (QWidget* w : widgets)
        delete w;
}

void ChanMetaWidget::RowWidget::addWidget(QWidget* widget, int key, int section, const QByteArray& property) {
    if (section != -1 && mapper) {
        if (property.isEmpty())
            mapper->addMapping(widget, section);
        else
            mapper->addMapping(widget, section, property);
    }
    QWidget* old = widgets.value(key);
    if (old && old != widget) {
        if (mapper)
            mapper->removeMapping(old);
        delete old;
    }
    widgets.insert(key, widget);
}

QVariant ChanMetaWidget::RowWidget::value(int key) const {
    QWidget* w = widgets.value(key);
    if (!w)
        return {};
    const QByteArray cls = w->metaObject()->className();
    if (cls == "QLabel")
        return static_cast<QLabel*>(w)->text();
    if (cls == "QSpinBox")
        return static_cast<QSpinBox*>(w)->value();
    if (cls == "QDoubleSpinBox")
        return static_cast<QDoubleSpinBox*>(w)->value();
    if (cls == "QCheckBox")
        return static_cast<QCheckBox*>(w)->isChecked();
    if (cls == "QComboBox")
        return static_cast<QComboBox*>(w)->currentIndex();
    if (cls == "QLineEdit")
        return static_cast<QLineEdit*>(w)->text();
    return {};
}

void ChanMetaWidget::RowWidget::setValue(int key, const QVariant& value) {
    QWidget* w = widgets.value(key);
    if (!w)
        return;
    const QByteArray cls = w->metaObject()->className();
    if (cls == "QLabel") {
        auto* label = static_cast<QLabel*>(w);
        if (value.userType() == QMetaType::QPixmap)
            label->setPixmap(value.value<QPixmap>());
        else
            label->setText(value.toString());
    } else if (cls == "QSpinBox") {
        static_cast<QSpinBox*>(w)->setValue(value.toInt());
    } else if (cls == "QDoubleSpinBox") {
        static_cast<QDoubleSpinBox*>(w)->setValue(value.toDouble());
    } else if (cls == "QCheckBox") {
        static_cast<QCheckBox*>(w)->setChecked(value.toBool());
    } else if (cls == "QLineEdit") {
        static_cast<QLineEdit*>(w)->setText(value.toString());
    } else if (cls == "QComboBox") {
        auto* box = static_cast<QComboBox*>(w);
        if (value.userType() == QMetaType::Int)
            box->setCurrentIndex(value.toInt());
        else if (value.userType() == QMetaType::QString)
            box->setCurrentText(value.toString());
    } else if (cls == "QToolButton") {
        auto* button = static_cast<QToolButton*>(w);
        if (value.userType() == QMetaType::QIcon)
            button->setIcon(value.value<QIcon>());
        else
            button->setToolTip(value.toString());
    }
}

void ChanMetaWidget::RowWidget::setEnabled(bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
    enabled = on;
}

void ChanMetaWidget::RowWidget::removeMappings() {
    if (!mapper)
        return;
    for (QWidget* w : widgets)
        mapper->removeMapping(w);
}

QLabel* ChanMetaWidget::createCustomLabel(const QString& text, bool bold) {
    auto* label = new QLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    label->setFont(font);
    return label;
}

QFrame* ChanMetaWidget::createLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setLineWidth(1);
    return line;
}
