#pragma once

#include <QGroupBox>

// A group box that tells when the mouse enters or leaves it.
class VtGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit VtGroupBox(QWidget* parent = nullptr);

signals:
    void mouseEntered();
    void mouseExited();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
