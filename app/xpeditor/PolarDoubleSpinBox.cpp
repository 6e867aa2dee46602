/*
 * Installs the select-on-click line edit as this spin box's editor.
 */
#include "xpeditor/PolarDoubleSpinBox.h"

#include "xpeditor/PolarSpinBoxLineEdit.h"

PolarDoubleSpinBox::PolarDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setLineEdit(new PolarSpinBoxLineEdit(this));
}
