#pragma once

#include "xpeditor/CopyDirection.h"

#include <QWidget>

class VtDblPlot;

namespace Ui {
class CentralWidget;
}

// The editor's results plot under the previous/next frequency buttons. A click with Ctrl,
// Shift or both asks the window to copy the current masks to the neighbouring frequency.
class CentralWidget : public QWidget {
    Q_OBJECT
public:
    CentralWidget(VtDblPlot* plot, QWidget* parent = nullptr);
    ~CentralWidget() override;

    void disableButtons(bool disable);

signals:
    void copyMpFreqMaskToAdjacent(CopyDirection copyDirection);
    void copyTimeFreqMaskToAdjacent(CopyDirection copyDirection);
    void copyAllFreqMaskToAdjacent(CopyDirection copyDirection);

public slots:
    void nextBtnClicked();
    void previousBtnClicked();

private:
    // True when the click asked for a copy (and the signal went out).
    bool emitCopyForModifiers(CopyDirection direction);

    Ui::CentralWidget* m_ui;
    VtDblPlot* m_plot;
};
