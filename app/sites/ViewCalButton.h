#pragma once

#include "vtlib/base/UniversalCalibrationType.h"

#include <QPushButton>

// A push button that opens one calibration: it carries a serial number and a calibration type
// and asks for them when clicked.
class ViewCalButton : public QPushButton {
    Q_OBJECT
public:
    explicit ViewCalButton(QWidget* parent = nullptr, int serial = 0,
                           UniversalCalibrationType type = UNIVERSAL_CAL_UNKNOWN);

    void setSerial(int serial) { m_serial = serial; }
    int serial() const { return m_serial; }
    void setCalType(UniversalCalibrationType type) { m_type = type; }
    UniversalCalibrationType calType() const { return m_type; }

signals:
    void viewRequested(int serial, UniversalCalibrationType type);

private:
    int m_serial = 0;
    UniversalCalibrationType m_type = UNIVERSAL_CAL_UNKNOWN;
};
