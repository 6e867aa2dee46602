/*
 * Builds a fixed-width row of five stars, indexed 0 to 4, from one stored value. A click on any
 * star comes back through setUserRating, which stores the value, reports it through
 * userRatingChanged and then pushes it to every star, so the whole row repaints as one.
 */
#include "calibration/CalibrationStarWidget.h"

#include "calibration/CalibrationStar.h"

#include <QHBoxLayout>

CalibrationStarWidget::CalibrationStarWidget(uint8_t value, QWidget* parent) : QWidget(parent), m_value(value) {
    auto* row = new QHBoxLayout(this);
    int width = 0;
    for (uint8_t i = 0; i < 5; ++i) {
        auto* star = new CalibrationStar(i, value, this);
        row->addWidget(star);
        connect(star, &CalibrationStar::mouseClicked, this, &CalibrationStarWidget::setUserRating);
        m_stars.append(star);
        width += star->maximumWidth();
    }
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    // The gaps count too, so no star is squeezed under its image.
    width += 4 * row->spacing();
    setMinimumWidth(width);
    setMaximumWidth(width);
}

void CalibrationStarWidget::setUserRating(uint8_t rating) {
    m_value = rating;
    emit userRatingChanged(rating);
    for (CalibrationStar* star : qAsConst(m_stars)) {
        star->setValue(rating);
        star->repaint();
    }
}
