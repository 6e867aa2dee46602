/*
 * Builds and drives one queue row: a label, a progress bar and a cancel button, created here and
 * placed into the window's grid by addItem. The progress slots update the row, and cancel greys it
 * out. A click on the button is re-emitted as the cancel signal carrying the row's identifier.
 */
#include "core/ThreadQueueItem.h"

#include "core/VtConstants.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

ThreadQueueItem::ThreadQueueItem(QString itemID, QObject* parent)
    : QObject(parent), m_itemID(std::move(itemID)), m_label(new QLabel()),
      m_progressBar(new QProgressBar()), m_cancelButton(new QPushButton()) {
    // The fixed width gives elidedText a known width even before the label is shown, so the
    // constructor's first text is already cut to 400 pixels.
    m_label->setFixedWidth(400);
    updateProgressText(m_itemID);
    m_progressBar->setValue(0);
    m_cancelButton->setIcon(QIcon(ICON_CROSS));
    m_cancelButton->setToolTip(tr("Cancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &ThreadQueueItem::cancelPressed);
}

ThreadQueueItem::~ThreadQueueItem() {
    // If the window has already deleted a widget, the QPointer yields null and deleting null does
    // nothing.
    delete m_label.data();
    delete m_progressBar.data();
    delete m_cancelButton.data();
}

void ThreadQueueItem::addItem(QGridLayout* layout) {
    const int row = layout->rowCount();
    // The label spans columns 0 and 1, the bar takes column 2 and the button column 5, so columns
    // 3 and 4 stay empty.
    layout->addWidget(m_label, row, 0, 1, 2);
    layout->addWidget(m_progressBar, row, 2);
    layout->addWidget(m_cancelButton, row, 5);
    // A maximum of 0 would show a busy indicator instead of an empty bar.
    if (m_progressBar->maximum() == 0)
        m_progressBar->setMaximum(1);
}

void ThreadQueueItem::setMax(const int& max) {
    m_progressBar->setMaximum(max);
}

int ThreadQueueItem::getPriority() const {
    // The same priority is returned for every row, whatever its thread.
    return QThread::HighPriority;
}

void ThreadQueueItem::cancel() {
    m_progressBar->setInvertedAppearance(true);
    m_label->setEnabled(false);
    m_progressBar->setEnabled(false);
    m_cancelButton->setEnabled(false);
}

void ThreadQueueItem::hide() {
    if (m_label)
        m_label->hide();
    if (m_progressBar)
        m_progressBar->hide();
    if (m_cancelButton)
        m_cancelButton->hide();
}

void ThreadQueueItem::updateProgress(int val) {
    m_progressBar->setValue(val);
}
void ThreadQueueItem::updateProgressText(QString text) {
    // Rows name long folder paths: keep both ends so the recording's own folder shows.
    m_label->setToolTip(text);
    // The label is elided to its current width, while the tooltip still holds the whole text.
    m_label->setText(QFontMetrics(m_label->font()).elidedText(text, Qt::ElideMiddle, m_label->width()));
}
void ThreadQueueItem::updateRange(int range) {
    m_progressBar->setMaximum(range);
}
void ThreadQueueItem::cancelPressed() {
    emit cancel(m_itemID);
}
