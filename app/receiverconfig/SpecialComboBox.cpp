#include "receiverconfig/SpecialComboBox.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

SpecialComboBox::SpecialComboBox(QWidget* parent) : QComboBox(parent) {}

void SpecialComboBox::addPublicItem(const QString& text, const QVariant& data) {
    publicItems.append({text, data});
    updateGeometry();
}

void SpecialComboBox::addPrivateItem(const QString& text, const QVariant& data) {
    privateItems.append({text, data});
    updateGeometry();
}

QSize SpecialComboBox::fitted(QSize hint) const {
    // Qt measures the items the box holds by their ink, which can fall a pixel short of the
    // text's advance, and the lists only come into the box at a press.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    for (const auto* list : {&publicItems, &privateItems})
        for (const auto& item : *list)
            widest = std::max(widest, fontMetrics().horizontalAdvance(item.first));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize text(widest, fontMetrics().height());
    hint.setWidth(std::max(hint.width(), style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).width()));
    return hint;
}

QSize SpecialComboBox::sizeHint() const {
    return fitted(QComboBox::sizeHint());
}

QSize SpecialComboBox::minimumSizeHint() const {
    return fitted(QComboBox::minimumSizeHint());
}

void SpecialComboBox::mousePressEvent(QMouseEvent* event) {
    // The press carries the modifiers held at that moment, as the application's state does for
    // a real click; either one held counts.
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers() | event->modifiers();
    const bool privateList = event->button() == Qt::LeftButton && held.testFlag(Qt::ShiftModifier);
    const auto& source = privateList ? privateItems : publicItems;
    clear();
    for (const auto& [text, data] : source)
        addItem(QIcon(), text, data);
    QComboBox::mousePressEvent(event);
}
