#pragma once

#include <QItemDelegate>

// Puts model values into QLabels for the set-up wizard's data mappers: a channel's warning as a
// picture, any other cell as text enabled by the channel's "on" flag, and always the tooltip.
class LabelDelegate : public QItemDelegate {
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};
