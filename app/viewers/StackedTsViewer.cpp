#include "viewers/StackedTsViewer.h"

#include <QLabel>
#include <QVBoxLayout>

StackedTsViewer::StackedTsViewer(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent)
    : QWidget(parent, Qt::Window), m_range(range), m_mode(mode) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
}

void StackedTsViewer::loadRecording(const QPersistentModelIndex& recording) {
    m_recording = recording;
    const QString id = recording.sibling(recording.row(), 0).data().toString();
    setWindowTitle((m_mode == ViewSpectra ? tr("Spectra - %1") : tr("Time Series - %1")).arg(id));
    m_label->setText(tr("%1\n%2 Hz to %3 Hz").arg(id).arg(m_range.upper).arg(m_range.lower));
    showMaximized();
}
