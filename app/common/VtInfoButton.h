#pragma once

#include <QToolButton>

// A tool button whose click shows its own tooltip.
class VtInfoButton : public QToolButton {
    Q_OBJECT
public:
    explicit VtInfoButton(QWidget* parent = nullptr);

public slots:
    void showTooltip();
};
