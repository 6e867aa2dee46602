/*
 * Draws one star as a filled or empty image, depending on whether its stored rating reaches its
 * index. A click turns the star's own index, plus the marker it keeps, into a new stored value and
 * reports it through mouseClicked.
 */
#include "calibration/CalibrationStar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr uint8_t kMarker = 127;
}

CalibrationStar::CalibrationStar(uint8_t index, uint8_t value, QWidget* parent)
    : QWidget(parent), m_filledImage(QStringLiteral(":/icons/fugue/star.png")),
      m_emptyImage(QStringLiteral(":/icons/fugue/star-empty.png")), m_index(index) {
    setValue(value);
    setMaximumWidth(QPixmap(m_filledImage).width() + 2);
}

void CalibrationStar::setValue(uint8_t value) {
    // For example, 3 is a bare rating 3, while 129 splits into marker 127 and rating 2. Star i is
    // then drawn filled when the rating is at least i.
    if (value < 6) {
        m_marker = 0;
        m_rating = value;
    } else {
        m_marker = kMarker;
        m_rating = static_cast<uint8_t>(value - kMarker);
    }
}

QSize CalibrationStar::sizeHint() const {
    const QPixmap image(m_filledImage);
    return image.isNull() ? QSize(18, 16) : QSize(image.width() + 2, image.height());
}

void CalibrationStar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, QPixmap(isFilled() ? m_filledImage : m_emptyImage));
}

void CalibrationStar::mouseReleaseEvent(QMouseEvent* event) {
    // A click on star 3 under marker 127 stores and reports 130; without a marker it stores and
    // reports 3.
    const uint8_t value = static_cast<uint8_t>(m_marker + m_index);
    setValue(value);
    repaint();
    emit mouseClicked(value);
    repaint();
    QWidget::mouseReleaseEvent(event);
}
