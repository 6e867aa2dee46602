#pragma once

#include <QDoubleSpinBox>

// A limit box of the polar editor; its line edit selects the value on the first click.
class PolarDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit PolarDoubleSpinBox(QWidget* parent = nullptr);
};
