/*
 * Puts the results plot under the previous/next frequency buttons. A click reads the keyboard
 * modifiers at that moment and either emits one of three mask-copy signals or moves the plot's
 * selected frequency. The tooltips spell out the modifier shortcuts in the platform's own key
 * text.
 */
#include "xpeditor/CentralWidget.h"

#include "plots/VtDblPlot.h"
#include "ui_CentralWidget.h"

#include <QGuiApplication>
#include <QKeySequence>

namespace {
QString native(int keys) {
    // NativeText shows the combination the way the running platform names its keys, so the tooltip
    // matches the user's keyboard.
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}
} // namespace

CentralWidget::CentralWidget(VtDblPlot* plot, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::CentralWidget), m_plot(plot) {
    m_ui->setupUi(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // With a null plot the layout stays empty, and clicks without modifiers do nothing.
    if (m_plot)
        m_ui->dblPlotLayout->addWidget(m_plot);

    m_ui->nextBtn->setToolTip(
        tr("Click to go to next frequency in the plot or<p>Hold <b>") + native(Qt::CTRL | Qt::Key_Right) +
        tr(" Arrow/Button Click</b> to copy the current ranges in polar plot to next frequency or</p><p>Hold <b>") +
        native(Qt::SHIFT | Qt::Key_Right) +
        tr(" Arrow/Button Click</b> to copy the current ranges in time plot to next frequency or</p><p>Hold <b>") +
        native(Qt::CTRL | Qt::SHIFT | Qt::Key_Right) +
        tr(" Arrow/Button Click</b> to copy the current ranges in both polar plot and time plot to next "
           "frequency</p>"));
    m_ui->prevBtn->setToolTip(
        tr("Click to go to previous frequency in the plot or<p>Hold <b>") + native(Qt::CTRL | Qt::Key_Left) +
        tr(" Arrow/Button Click</b> to copy the current ranges in polar plot to previous frequency or</p><p>Hold "
           "<b>") +
        native(Qt::SHIFT | Qt::Key_Left) +
        tr(" Arrow/Button Click</b> to copy the current ranges in time plot to previous frequency or</p><p>Hold "
           "<b>") +
        native(Qt::CTRL | Qt::SHIFT | Qt::Key_Left) +
        tr(" Arrow/Button Click</b> to copy the current ranges in both polar plot and time plot to previous "
           "frequency</p>"));

    connect(m_ui->nextBtn, &QPushButton::clicked, this, &CentralWidget::nextBtnClicked);
    connect(m_ui->prevBtn, &QPushButton::clicked, this, &CentralWidget::previousBtnClicked);
}

CentralWidget::~CentralWidget() {
    // m_ui is not a QObject child, so it is freed here by hand.
    delete m_ui;
}

void CentralWidget::disableButtons(bool disable) {
    m_ui->nextBtn->setDisabled(disable);
    m_ui->prevBtn->setDisabled(disable);
}

bool CentralWidget::emitCopyForModifiers(CopyDirection direction) {
    // queryKeyboardModifiers reads the keyboard state at the time of the call, not from an event.
    // A button click therefore still sees Ctrl or Shift held down.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    // Both modifiers are tested first; otherwise Ctrl+Shift would match the Ctrl-only branch.
    if (ctrl && shift)
        emit copyAllFreqMaskToAdjacent(direction);
    else if (ctrl)
        emit copyMpFreqMaskToAdjacent(direction);
    else if (shift)
        emit copyTimeFreqMaskToAdjacent(direction);
    else
        return false;
    return true;
}

void CentralWidget::nextBtnClicked() {
    // A copy and a move are exclusive: a click with modifiers copies masks and leaves the selected
    // frequency where it is.
    if (!emitCopyForModifiers(CopyNext) && m_plot)
        m_plot->selectNextX();
}

void CentralWidget::previousBtnClicked() {
    if (!emitCopyForModifiers(CopyPrevious) && m_plot)
        m_plot->selectPrevX();
}
