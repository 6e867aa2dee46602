#pragma once

#include <QSlider>

class SingleSliderTooltip;

// A slider that can show a floating label with its value just below the handle.
class SingleSlider : public QSlider {
    Q_OBJECT
public:
    explicit SingleSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isToolTipEnabled() const { return tooltipEnabled; }
    SingleSliderTooltip* handleTooltip() const { return tooltip; }

public slots:
    void SetEnableToolTip(bool enabled);
    // Places the label under the handle with this text (nothing while disabled).
    void updateHandleTooltip(QString text);

protected:
    bool tooltipEnabled = false;
    SingleSliderTooltip* tooltip = nullptr;
};
