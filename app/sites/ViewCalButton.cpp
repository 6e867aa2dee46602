#include "sites/ViewCalButton.h"

ViewCalButton::ViewCalButton(QWidget* parent) : ViewCalButton(0, UniversalCalibrationType(-1), parent) {}

ViewCalButton::ViewCalButton(int serial, UniversalCalibrationType type, QWidget* parent)
    : QPushButton(parent), m_serial(serial), m_type(type) {
    connect(this, &QPushButton::clicked, this, [this] { emit viewRequested(m_serial, m_type); });
}
