#pragma once

#include <QWidget>

class QLabel;

// The floating value label of a SingleSlider: a tool-tip window that lets the mouse through.
class SingleSliderTooltip : public QWidget {
    Q_OBJECT
public:
    explicit SingleSliderTooltip(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    QLabel* label = nullptr;
};
