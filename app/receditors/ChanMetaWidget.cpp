/*
 * Shows the per-channel metadata of one recording as rows of editors. Each RowWidget holds widgets
 * keyed by grid column and its own manual-submit QDataWidgetMapper, bound to that channel's row
 * under the recording; a separate mapper covers recording-level double spin boxes.
 * setDataWidgetMapper must come before newRow so new mappers get a model, and loadRecordingData
 * sets the recording that bindRow and channelIndex resolve through its ChannelMap. Edits stay in
 * the widgets until submitChanges, which leaves out spin boxes still showing the stored value;
 * revertChanges reloads every mapper.
 */
#include "receditors/ChanMetaWidget.h"

#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "receditors/VtEventFilter.h"
#include "recordings/ChanItemDelegate.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/recording/ChannelMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

ChanMetaWidget::ChanMetaWidget(QWidget* parent)
    : MetadataWidgetInterface(parent), ownRecordingMapper(new QDataWidgetMapper(this)) {
    ownRecordingMapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
}

ChanMetaWidget::~ChanMetaWidget() {
    // Rows delete their widgets; do it while the panel still exists.
    rows.clear();
    headerRow.reset();
}

// Column 0 is kept so channel rows can be found as its children; an invalid index clears the
// recording, and later lookups then return nothing.
void ChanMetaWidget::loadRecordingData(const QModelIndex& rec) {
    recording = rec.isValid() ? rec.siblingAtColumn(0) : QModelIndex();
    if (sensorModel)
        sensorModel->setInstClassFilter(SensorProxyModel::ReceiverChannelClasses, true);
}

// Rows made after this get mappers on model; rows already made keep their own.
void ChanMetaWidget::setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* m) {
    recordingModel = model;
    mapper = m;
    ownRecordingMapper->setModel(model);
}

// The third argument is unused; an unknown tag gives an invalid QVariant.
QVariant ChanMetaWidget::getData(const QString& tag, int key, QVariant) const {
    const auto r = rows.value(tag);
    return r ? r->value(key) : QVariant();
}

// With no rows the panel stays hidden instead of showing empty.
void ChanMetaWidget::show() {
    if (!rows.isEmpty())
        QWidget::show();
}

void ChanMetaWidget::setEventFilter(VtEventFilter* filter) {
    eventFilter = filter;
    applyEventFilter();
}

// Each row mapper submits with its own widgets. The recording mapper is offered every double spin
// box below the panel, and submitEdited checks only those it maps.
void ChanMetaWidget::submitChanges() {
    for (const auto& r : rows)
        if (r->mapper)
            submitEdited(r->mapper, r->widgets.values());
    if (ownRecordingMapper->currentIndex() >= 0) {
        QList<QWidget*> editors;
        for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
            editors << box;
        submitEdited(ownRecordingMapper, editors);
    }
}

void ChanMetaWidget::revertChanges() {
    for (const auto& r : rows)
        if (r->mapper)
            r->mapper->revert();
    ownRecordingMapper->revert();
}

// Binds only a recording of the same model the recording mapper uses; otherwise the mapper keeps
// its current index.
void ChanMetaWidget::bindRecordingMapper() {
    if (!recording.isValid() || recording.model() != ownRecordingMapper->model())
        return;
    ownRecordingMapper->setRootIndex(recording.parent());
    ownRecordingMapper->setCurrentIndex(recording.row());
}

namespace {
// What the box shows for `stored`: QDoubleSpinBox rounds to its decimals, then bounds.
bool showsStored(const QDoubleSpinBox* box, const QVariant& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return false;
    // For example, a stored 1.23456 in a box with two decimals and range 0 to 1 becomes "1.23",
    // then 1, and matches only if the box shows 1. A stored value that is not a number counts as
    // edited.
    const double shown = QString::number(value, 'f', box->decimals()).toDouble();
    return qBound(box->minimum(), shown, box->maximum()) == box->value();
}
} // namespace

void ChanMetaWidget::submitEdited(QDataWidgetMapper* m, const QList<QWidget*>& editors) {
    if (!m || !m->model() || m->currentIndex() < 0)
        return;
    // Untouched boxes sit this submit out and are mapped again after it, as they were.
    QList<QPair<QWidget*, int>> untouched;
    for (QWidget* w : editors) {
        auto* box = qobject_cast<QDoubleSpinBox*>(w);
        const int section = box ? m->mappedSection(box) : -1;
        if (section < 0 || m->mappedPropertyName(box) != box->metaObject()->userProperty().name())
            continue;
        // This is the model cell of the box in the mapper's current row.
        const QModelIndex index = m->model()->index(m->currentIndex(), section, m->rootIndex());
        if (!showsStored(box, index.data(Qt::EditRole)))
            continue;
        m->removeMapping(box);
        untouched.append({box, section});
    }
    m->submit();
    for (const auto& u : untouched)
        m->addMapping(u.first, u.second);
}

void ChanMetaWidget::removeMappings() {
    for (const auto& r : rows)
        r->removeMappings();
}

void ChanMetaWidget::clearData() {
    removeMappings();
    resize(0);
}

// Sets the editor under key as a user would, trying a direct key first, then the widget mapped to
// section key. A sensor combo selects by UserRole data and fails if none matches. A line edit
// emits textEdited, which setText alone does not. Other widgets go through setValue under their
// own key. An unknown tag or widget returns false.
bool ChanMetaWidget::editValue(const QString& tag, int key, const QVariant& value) {
    const auto r = rows.value(tag);
    if (!r)
        return false;
    QWidget* w = r->widget(key);
    if (!w && r->mapper) {
        for (QWidget* candidate : r->widgets)
            if (r->mapper->mappedSection(candidate) == key)
                w = candidate;
    }
    if (!w)
        return false;
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->model() == sensorModel && sensorModel) {
        const int i = box->findData(value, Qt::UserRole);
        if (i < 0)
            return false;
        box->setCurrentIndex(i);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(value.toString());
        emit edit->textEdited(edit->text());
        return true;
    }
    const int k = r->widgets.key(w);
    r->setValue(k, value);
    return true;
}

// The mapper's parent is the panel, and its ChanItemDelegate gets the panel's sensor model; the
// recording model is set only if one is known yet.
QSharedPointer<ChanMetaWidget::RowWidget> ChanMetaWidget::newRow() {
    auto* m = new QDataWidgetMapper(this);
    if (recordingModel)
        m->setModel(recordingModel);
    m->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m->setItemDelegate(new ChanItemDelegate(this, sensorModel));
    return QSharedPointer<RowWidget>::create(m);
}

// The map gives the channel's row under the recording; a negative row means the tag has no
// channel.
QModelIndex ChanMetaWidget::channelIndex(const QString& tag) const {
    if (!recording.isValid())
        return {};
    const ChannelMap map = channelMap();
    const int r = map[tag.toStdString()];
    if (r < 0)
        return {};
    return recording.model()->index(r, 0, recording);
}

// The map is read under Qt::UserRole first, and from display data when that role holds none.
ChannelMap ChanMetaWidget::channelMap() const {
    QVariant v = recordingValue(RecordingDataCol::ChannelMapCol, Qt::UserRole);
    if (!v.canConvert<ChannelMap>())
        v = recordingValue(RecordingDataCol::ChannelMapCol);
    return v.value<ChannelMap>();
}

// Keeps tags starting with kind and sorts them as text: E1, E10, E2.
QStringList ChanMetaWidget::channelTags(QChar kind) const {
    QStringList tags;
    const ChannelMap map = channelMap();
    for (const std::string& t : map.getChannelTagList()) {
        const QString tag = QString::fromStdString(t);
        if (tag.startsWith(kind))
            tags << tag;
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

// A row is enabled only when its channel exists and its ChanOn cell is true; without a channel the
// mapper stays unbound.
void ChanMetaWidget::bindRow(const QSharedPointer<RowWidget>& r, const QString& tag) {
    const QModelIndex channel = channelIndex(tag);
    const bool on = channel.isValid() && channel.siblingAtColumn(ChannelDataCols::ChanOn).data().toBool();
    r->setEnabled(on);
    if (!r->mapper || !channel.isValid())
        return;
    r->mapper->setRootIndex(recording);
    r->mapper->setCurrentIndex(channel.row());
}

// Removes tags until count rows remain. The first tag sorting after prefix followed by count, such
// as after "E2" for count 2, goes first; when there is none, the last tag goes.
void ChanMetaWidget::dropRows(QChar prefix, int count) {
    const QString limit = QString(prefix) + QString::number(count);
    while (rows.size() > count) {
        auto it = rows.upperBound(limit);
        if (it == rows.end())
            it = std::prev(rows.end());  // tags such as E10 sort before E2: drop from the end
        rows.erase(it);
    }
}

// Each widget's key is its column in the grid.
void ChanMetaWidget::placeRow(QGridLayout* grid, const QSharedPointer<RowWidget>& r, int gridRow) {
    for (auto i = r->widgets.cbegin(); i != r->widgets.cend(); ++i)
        grid->addWidget(i.value(), gridRow, i.key());
}

// Keys up to lastGridKey go into the main grid; later keys go into readings, at a column that
// readingColumn derives.
void ChanMetaWidget::placeRow(QGridLayout* grid, QGridLayout* readings, const QSharedPointer<RowWidget>& r,
                              int gridRow, int readingRow, int lastGridKey, int readingTagKey) {
    for (auto i = r->widgets.cbegin(); i != r->widgets.cend(); ++i) {
        if (i.key() <= lastGridKey)
            grid->addWidget(i.value(), gridRow, i.key());
        else
            readings->addWidget(i.value(), readingRow, readingColumn(i.key(), lastGridKey, readingTagKey));
    }
}

// Removing before installing makes the filter the most recently installed on each editor, and Qt
// runs that one first. Null editors are skipped, and nothing happens without a filter.
void ChanMetaWidget::reinstallEventFilter(const QList<QWidget*>& editors) {
    if (!eventFilter)
        return;
    for (QWidget* w : editors) {
        if (!w)
            continue;
        w->removeEventFilter(eventFilter);
        w->installEventFilter(eventFilter);
    }
}

QVariant ChanMetaWidget::recordingValue(int column, int role) const {
    if (!recording.isValid())
        return {};
    return QModelIndex(recording).siblingAtColumn(column).data(role);
}

// The row owns its widgets and deletes them.
ChanMetaWidget::RowWidget::~RowWidget() {
    for (QWidget* w : widgets)
        delete w;
}

// A section of -1 means the widget is shown but not mapped, and an empty property maps the
// widget's user property. A different widget already at key is unmapped and deleted; the same
// widget given again is kept.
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

// Matches the exact class name, so subclasses of these widgets give an invalid value. A combo box
// gives its index, not its text.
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

// For a combo box, an int selects by index and a string by text, and any other type is ignored.
// Labels take a pixmap or else text, and tool buttons an icon or else a tooltip text.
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

// enabled records the state set last.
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

// Hidden until a caller shows it, and it takes no focus, so tabbing skips it. A tooltip duration
// of -1 lets Qt choose how long the tip stays.
QToolButton* ChanMetaWidget::createInfoButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("infoToolButton"));
    button->setCursor(Qt::WhatsThisCursor);
    button->setAutoRaise(true);
    button->setContentsMargins(0, 0, 0, 0);
    button->setToolTipDuration(-1);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
}

QFrame* ChanMetaWidget::createLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setLineWidth(1);
    return line;
}
