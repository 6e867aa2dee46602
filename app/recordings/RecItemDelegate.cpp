/*
 * Changes how a mapper fills and writes back some widgets. A plain QLabel gets the cell's display
 * text. A tool button in a kInfoColumns column is shown only when its row's LayoutType is
 * kWhiteNoise. The combo in the StationNameWithDuration column is set to the mapper's row. Labels
 * and that combo are never written back, and every other editor gets QItemDelegate's default
 * handling.
 */
#include "recordings/RecItemDelegate.h"

#include "common/RecordingDataCol.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace {
constexpr int kWhiteNoise = 2;
constexpr int kInfoColumns[] = {50, 51};

// By class name, as the forms create plain labels; a label subclass is served as any widget.
bool isLabel(const QWidget* editor) {
    // This is an exact class-name match, so a QLabel subclass falls through to the default path.
    return QLatin1String(editor->metaObject()->className()) == QLatin1String("QLabel");
}
} // namespace

RecItemDelegate::RecItemDelegate(QObject* parent) : QItemDelegate(parent) {}

void RecItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (isLabel(editor)) {
        static_cast<QLabel*>(editor)->setText(index.data(Qt::DisplayRole).toString());
        return;
    }
    if (auto* button = qobject_cast<QToolButton*>(editor);
        button && (index.column() == kInfoColumns[0] || index.column() == kInfoColumns[1])) {
        // The layout is read from the same row through sibling, not from the button's own column.
        const bool whiteNoise =
            index.sibling(index.row(), RecordingDataCol::LayoutType).data(Qt::DisplayRole).toInt() == kWhiteNoise;
        button->setIcon(whiteNoise ? QIcon(QStringLiteral(":/icons/fugue/information-white.png")) : QIcon());
        // When the layout does not match, the icon is cleared and the button is disabled and
        // hidden.
        button->setEnabled(whiteNoise);
        button->setVisible(whiteNoise);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && index.column() == RecordingDataCol::StationNameWithDuration) {
        // The combo's current item is the model row, so its items must be listed in model row
        // order.
        combo->setCurrentIndex(index.row());
        return;
    }
    QItemDelegate::setEditorData(editor, index);
}

void RecItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (isLabel(editor))
        return;
    if (qobject_cast<QComboBox*>(editor) && index.column() == RecordingDataCol::StationNameWithDuration)
        return;
    QItemDelegate::setModelData(editor, model, index);
}
