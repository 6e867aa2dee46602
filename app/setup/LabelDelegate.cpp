#include "setup/LabelDelegate.h"

#include "common/ChannelDataCols.h"
#include "setup/ProcSetupProxyModel.h"

#include <QLabel>
#include <QPixmap>

void LabelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QItemDelegate::setEditorData(editor, index);
    if (auto* label = qobject_cast<QLabel*>(editor)) {
        if (index.column() == ProcSetupProxyModel::WARNING_COLUMN) {
            QPixmap picture;
            // A cell that is no picture leaves the label as it was.
            if (picture.loadFromData(index.data(Qt::DecorationRole).toByteArray()))
                label->setPixmap(picture);
        } else {
            label->setText(index.data(Qt::DisplayRole).toString());
            // A channel's "on" flag; recording rows have none and stay enabled.
            if (index.parent().isValid())
                label->setEnabled(index.sibling(index.row(), ChannelDataCols::ChanOn).data(Qt::UserRole).toBool());
        }
    }
    editor->setToolTip(index.data(Qt::ToolTipRole).toString());
}
