#include "receiverconfig/SpecialComboBox.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>

SpecialComboBox::SpecialComboBox(QWidget* parent) : QComboBox(parent) {}

void SpecialComboBox::addPublicItem(const QString& text, const QVariant& data) {
    publicItems.append({text, data});
}

void SpecialComboBox::addPrivateItem(const QString& text, const QVariant& data) {
    privateItems.append({text, data});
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
