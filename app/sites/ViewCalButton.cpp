/*
 * Construction stores the serial and type and turns off focus. Each click emits viewRequested with
 * the values held at click time, so later setSerial or setCalType calls are reflected.
 */
#include "sites/ViewCalButton.h"

ViewCalButton::ViewCalButton(QWidget* parent, int serial, UniversalCalibrationType type)
    : QPushButton(parent), m_serial(serial), m_type(type) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] { emit viewRequested(m_serial, m_type); });
}
