#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

// One star of a rating row. A value of 6 or more carries the default marker 127 on top of the
// rating; a click keeps the marker and reports marker + the star's index.
class CalibrationStar : public QWidget {
    Q_OBJECT
public:
    CalibrationStar(uint8_t index, uint8_t value, QWidget* parent = nullptr);

    // Splits a stored value into marker and rating.
    void setValue(uint8_t value);
    uint8_t index() const { return m_index; }
    uint8_t rating() const { return m_rating; }
    uint8_t marker() const { return m_marker; }
    bool isFilled() const { return m_rating >= m_index; }
    QSize sizeHint() const override;

signals:
    void mouseClicked(uint8_t rating);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_filledImage;
    QString m_emptyImage;
    uint8_t m_index;
    uint8_t m_rating = 0;
    uint8_t m_marker = 0;
};
