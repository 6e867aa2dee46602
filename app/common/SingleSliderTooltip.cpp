/*
 * A tool-tip-looking window holding one label: the constructor sets its colours and margins, and
 * setText and text pass straight through to that label.
 */
#include "common/SingleSliderTooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

// Qt::ToolTip makes this a frameless top-level window even though it has a parent.
SingleSliderTooltip::SingleSliderTooltip(QWidget* parent) : QWidget(parent, Qt::ToolTip) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = palette();
    const QColor base = pal.color(QPalette::Inactive, QPalette::ToolTipBase);
    const QColor text = pal.color(QPalette::Inactive, QPalette::ToolTipText);
    // The inactive tool-tip colours go to all three colour groups, so the label looks the same
    // whether active, inactive or disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setBrush(group, QPalette::Window, base);
        pal.setBrush(group, QPalette::WindowText, text);
        pal.setBrush(group, QPalette::Text, text);
    }
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    const int margin = style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    label = new QLabel(this);
    label->setPalette(pal);
    layout->addWidget(label);
}

void SingleSliderTooltip::setText(const QString& text) {
    label->setText(text);
}

QString SingleSliderTooltip::text() const {
    return label->text();
}
