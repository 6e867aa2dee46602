#pragma once

#include <QSlider>
#include <QStyle>

class QStyleOptionSlider;
class QStylePainter;

// A slider with two handles, a lower and a higher one, that cannot pass each other. A drag is
// held within the minimum and maximum limits, which the owner may narrow below the range.
class DoubleSlider : public QSlider {
    Q_OBJECT
public:
    enum Handle { NoHandle = 0, LowerHandle = 1, HigherHandle = 2 };

    DoubleSlider(int minimum, int maximum, QWidget* parent = nullptr);

    void initStyleOption(QStyleOptionSlider* option, Handle handle) const;
    int positionForValue(int value) const;
    int valueForPosition(int position) const;
    // The value under a pixel of the widget.
    int pixelPosToValue(int pixel) const;
    void drawHandle(QStylePainter* painter, Handle handle) const;

    Handle activeHandle = NoHandle;
    QStyle::SubControl lowerPressed = QStyle::SC_None;
    QStyle::SubControl higherPressed = QStyle::SC_None;
    int lower;
    int higher;
    int lastLower;
    int lastHigher;
    int minimumLimit;
    int maximumLimit;

signals:
    void lowerChanged(int val);
    void higherChanged(int val);
    void lowerPosChanged(int pos);
    void higherPosChanged(int pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool handlePress(const QPoint& pos, Handle handle);
    int sliderSpan() const;
};
