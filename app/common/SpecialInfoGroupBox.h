#pragma once

#include <QGroupBox>

class QHelpEvent;
class QMouseEvent;

// A group box whose check-box indicator is an information icon: clicking it shows the
// box's tooltip and never toggles the box.
class SpecialInfoGroupBox : public QGroupBox {
    Q_OBJECT
public:
    enum InfoStatus : int { Normal = 0, Pressed = 1 };

    explicit SpecialInfoGroupBox(QWidget* parent = nullptr);

    void enableIconDisplay(bool enabled);
    // The indicator shows ":/icons/fugue/" + name, and "depressed--" + name while pressed.
    void setIcon(const QString& name);
    QString getStatusIconStylesheet(InfoStatus status) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void mousePressHandler(QMouseEvent* event);
    void mouseReleaseHandler(QMouseEvent* event);
    void tooltipHandler(QHelpEvent* event);
    void showTooltip(const QPoint& point);

private:
    bool onIndicator(const QPoint& point) const;

    QString iconName = QStringLiteral("information-white.png");
    QString pressedIconName = QStringLiteral("information-white-depressed.png");
    bool iconDisplay = true;
};
