#pragma once

#include <QList>
#include <QWidget>
#include <cstdint>

class CalibrationStar;

// The user rating of a calibration file as five stars; a click on a star reports the new value
// (with the file's default marker kept). Writing it into the file is the caller's business.
class CalibrationStarWidget : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationStarWidget(uint8_t value, QWidget* parent = nullptr);

    uint8_t value() const { return m_value; }
    const QList<CalibrationStar*>& stars() const { return m_stars; }

signals:
    void userRatingChanged(uint8_t rating);

public slots:
    void setUserRating(uint8_t rating);

private:
    uint8_t m_value;
    QList<CalibrationStar*> m_stars;
};
