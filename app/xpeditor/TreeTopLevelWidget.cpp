#include "xpeditor/TreeTopLevelWidget.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>

TreeTopLevelWidget::TreeTopLevelWidget(QString title, bool showInfo, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, this));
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
