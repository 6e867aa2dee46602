#include "xpeditor/TreeTopLevelWidget.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QToolTip>

TreeTopLevelWidget::TreeTopLevelWidget(QString title, bool showInfo, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("sectionTitle"));
    // The list is disabled while the unedited workbench is current; its section titles name the
    // lists all the same and stay as legible as elsewhere. In the list's viewport a label draws
    // in the Text role, elsewhere in WindowText: both keep their enabled colour.
    QPalette palette = label->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    label->setPalette(palette);
    layout->addWidget(label);
    if (showInfo && title == tr("Robust Mask")) {
        auto* info = new QToolButton(this);
        info->setObjectName(QStringLiteral("infoButton"));
        info->setIcon(QIcon(QStringLiteral(":/icons/fugue/information-white.png")));
        info->setAutoRaise(true);
        info->setToolTip(tr("<p><strong>Coarse Rejection Pass</strong></p>This pass operates on the estimates "
                            "generated at the end of processing, when the cross-powers are combined into a "
                            "resulting curve. This is faster than applying fine rejection robust algorithms "
                            "during processing."));
        connect(info, &QToolButton::clicked, this,
                [info] { QToolTip::showText(QCursor::pos(), info->toolTip(), info); });
        layout->addWidget(info);
    }
    layout->addStretch();
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("newMaskButton"));
    add->setIcon(QIcon(QStringLiteral(":/icons/fugue/plus-circle.png")));
    add->setAutoRaise(true);
    add->setToolTip(tr("Create a new ") + title);
    connect(add, &QToolButton::clicked, this, &TreeTopLevelWidget::newMaskBtnPressed);
    layout->addWidget(add);
}
