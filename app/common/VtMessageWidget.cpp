/*
 * Builds a message strip from a horizontal layout, an icon label, a text label and a map of action
 * roles. The labels enter the layout only when updateLayout runs, which puts them in front of
 * freshly made buttons, one per action, and then reapplies the colours chosen by the message type.
 */
#include "common/VtMessageWidget.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

VtMessageWidget::VtMessageWidget(QWidget* parent) : QFrame(parent) {
    barLayout = new QHBoxLayout(this);
    iconLabel = new QLabel(this);
    iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    iconLabel->hide();
    textLabel = new QLabel(this);
    textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VtMessageWidget::setMessageType(MessageType type) {
    messageType = type;
    updateColorScheme();
}

QColor VtMessageWidget::getBackgroundColor() const {
    switch (messageType) {
    case Notice:
        return QColor(QStringLiteral("#72D594"));
    case Information:
        return QColor(QStringLiteral("#41A8E3"));
    case Success:
        return QColor(QStringLiteral("#72D594"));
    case Editing:
        return QColor(QStringLiteral("#E4B7B7"));
    }
    // Reached only for a value outside the enum, giving an invalid colour.
    return QColor();
}

QColor VtMessageWidget::getForegroundColor() const {
    return messageType == Notice ? Qt::white : Qt::black;
}

void VtMessageWidget::updateColorScheme() {
    QPalette pal = palette();
    const QColor background = getBackgroundColor();
    const QColor foreground = getForegroundColor();
    // The same brushes in every colour group keep the bar's colours when its window is inactive or
    // the bar is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setBrush(group, QPalette::Window, background);
        pal.setBrush(group, QPalette::WindowText, foreground);
    }
    // Without auto-fill the frame would not paint the Window brush behind its labels.
    setAutoFillBackground(true);
    setPalette(pal);
}

void VtMessageWidget::setText(const QString& text) {
    textLabel->setText(text);
    // A new text changes the size hint that the layout reads.
    updateGeometry();
}

QString VtMessageWidget::text() const {
    return textLabel->text();
}

void VtMessageWidget::setIcon(const QIcon& newIcon) {
    // A null icon leaves the previous icon and its label as they were; nothing here hides the icon
    // label once shown.
    if (newIcon.isNull())
        return;
    icon = newIcon;
    iconLabel->setPixmap(icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off));
    iconLabel->show();
}

void VtMessageWidget::addAction(QAction* action, ButtonRole role) {
    QFrame::addAction(action);
    rolesByAction[action] = role;
    updateLayout();
}

void VtMessageWidget::removeAction(QAction* action) {
    QFrame::removeAction(action);
    rolesByAction.remove(action);
    updateLayout();
}

void VtMessageWidget::updateLayout() {
    // Removing the labels and adding them back puts them first, ahead of the buttons that
    // updateLayoutButtons appends.
    barLayout->removeWidget(iconLabel);
    barLayout->removeWidget(textLabel);
    barLayout->addWidget(iconLabel);
    barLayout->addWidget(textLabel);
    updateLayoutButtons();
    updateColorScheme();
}

void VtMessageWidget::updateLayoutButtons() {
    // Deleting the old buttons also takes them out of the layout.
    qDeleteAll(buttons);
    buttons.clear();
    buttonsByRole.clear();
    for (QAction* action : actions()) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons.append(button);
        // Actions added without a role count as accept; when two actions share a role, the later
        // one's button is the one kept in the map.
        buttonsByRole[rolesByAction.value(action, AcceptRole)] = button;
    }
    for (QToolButton* button : qAsConst(buttons))
        barLayout->addWidget(button);
}

void VtMessageWidget::setTextForAcceptBtn(const QString& text) {
    // Does nothing when no action has the accept role.
    if (QToolButton* button = buttonsByRole.value(AcceptRole, nullptr))
        button->setText(text);
}
