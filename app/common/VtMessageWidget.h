#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QMap>

class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;

// An in-window message bar: a coloured strip with an optional icon, the message and
// one tool button per action after it.
class VtMessageWidget : public QFrame {
    Q_OBJECT
public:
    // The colour scheme.
    enum MessageType : int {
        Notice = 0,      // white on green
        Information = 1, // black on blue
        Success = 2,     // black on green
        Editing = 3,     // black on rose
    };
    enum ButtonRole : int {
        AcceptRole = 0,
        RejectRole = 1,
    };

    explicit VtMessageWidget(QWidget* parent = nullptr);

    void setMessageType(MessageType type);
    MessageType getMessageType() const { return messageType; }
    void updateColorScheme();
    QColor getBackgroundColor() const;
    QColor getForegroundColor() const;

    void setText(const QString& text);
    QString text() const;
    // A null icon is ignored.
    void setIcon(const QIcon& icon);

    // Buttons are rebuilt on every change of the actions; a text given by
    // setTextForAcceptBtn lasts until the next rebuild.
    void addAction(QAction* action, ButtonRole role);
    void removeAction(QAction* action);
    void updateLayout();
    void updateLayoutButtons();
    void setTextForAcceptBtn(const QString& text);

    QToolButton* buttonForRole(ButtonRole role) const { return buttonsByRole.value(role, nullptr); }
    const QList<QToolButton*>& allButtons() const { return buttons; }

private:
    QHBoxLayout* barLayout = nullptr;
    MessageType messageType = Information;
    QLabel* iconLabel = nullptr;
    QLabel* textLabel = nullptr;
    QIcon icon;
    QList<QToolButton*> buttons;
    QMap<ButtonRole, QToolButton*> buttonsByRole;
    QMap<QAction*, ButtonRole> rolesByAction;
};
