#pragma once

#include "xpeditor/CopyDirection.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QEvent;
class QKeySequence;
class QShortcut;

// The keyboard of the cross-power editor: Left and Right step the frequency from any watched
// widget, and Ctrl, Shift and Ctrl+Shift with an arrow copy masks to the adjacent frequency.
// Steps and copies that arrive before the editor has caught up with the last step are dropped.
class CrosspowerController : public QObject {
    Q_OBJECT
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr int MARGIN_MS = 5;

    explicit CrosspowerController(QObject* parent);

    // Replaces the monotonic clock (tests); the default is a QElapsedTimer.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    int blockInterval() const { return m_blockInterval; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void nextFreqRequested();
    void prevFreqRequested();
    void copyMpFreqMaskToAdjacent(CopyDirection direction);
    void copyTimeFreqMaskToAdjacent(CopyDirection direction);
    void copyAllFreqMaskToAdjacent(CopyDirection direction);
    void focusResultsPlot();
    void focusPolarPlot();
    void focusTimePlot();

public slots:
    void frequencyUpdated();
    void copyPolarFreqMasksToNext();
    void copyPolarFreqMaskToPrev();
    void copyTimeFreqMaskToNext();
    void copyTimeFreqMaskToPrev();
    void copyAllFreqMaskToNext();
    void copyAllFreqMaskToPrev();

private:
    void initShortCut(QShortcut*& out, const QKeySequence& keys, void (CrosspowerController::*slot)());
    bool blocked() const;
    void copy(void (CrosspowerController::*signal)(CopyDirection), CopyDirection direction);

    QElapsedTimer m_base;
    Clock m_clock;
    bool m_stepped = false; // the step timer runs
    qint64 m_lastStep = 0;
    int m_blockInterval = 0;
    // The key press last judged: one press that travels up through several watched widgets
    // steps once.
    const QEvent* m_lastKey = nullptr;
    ulong m_lastKeyTime = 0;
    QShortcut* m_copyMpNext = nullptr;
    QShortcut* m_copyMpPrev = nullptr;
    QShortcut* m_copyTimeNext = nullptr;
    QShortcut* m_copyTimePrev = nullptr;
    QShortcut* m_copyAllNext = nullptr;
    QShortcut* m_copyAllPrev = nullptr;
};
