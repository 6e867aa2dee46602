#pragma once

#include "csamt/StackRejectionDialogBase.h"
#include "sites/SiteFingerprint.h"

#include <QColor>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QAction;
class StackedTsReader;
class StackMaskFilterProxy;
class StackRejectionModel;
class TDEMProcessSite;
class VtMultiStackedAvgPlot;
class VtSinglePlot;

namespace Ui {
class TDEMStackRejectionDialog;
}

// The editor in which the user accepts or rejects single stacks of one TDEM site, workbench by
// workbench: the current stack's raw waveform, raw decay and transmitter current, and the
// averaged waveform and processed decay of all stacks beside those of the current workbench,
// recomputed synchronously after every change. Every toggle is undoable per workbench. The mask
// file is written when the dialog closes, which it reports through editorClosing.
class TDEMStackRejectionDialog : public StackRejectionDialogBase {
    Q_OBJECT
public:
    // Throws VtException when the site has no stack-mask model.
    TDEMStackRejectionDialog(QSharedPointer<TDEMProcessSite> site, unsigned int workbenchId,
                             QWidget* parent = nullptr);
    ~TDEMStackRejectionDialog() override;

    void updateRejectedStackCount();
    void updateRejectionButtonText(const QModelIndex& stack);
    void updateSinglePlots();
    void refreshPlots();

    SiteFingerprint openingFingerprint() const { return m_initFp; }
    StackRejectionModel* model() const { return m_model; }
    QString frequencyText() const { return m_freqText; }
    int rejectedCount() const { return m_rejectedCount; }
    VtSinglePlot* rawWaveformPlot() const { return m_rawWavePlot; }
    VtSinglePlot* rawDecayPlot() const { return m_rawDecayPlot; }
    VtSinglePlot* transmitterPlot() const { return m_txPlot; }
    VtMultiStackedAvgPlot* waveformResultsPlot() const { return m_waveResultsPlot; }
    VtMultiStackedAvgPlot* decayResultsPlot() const { return m_decayResultsPlot; }
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }

public slots:
    void prevStack();
    void nextStack();
    void toggleStackRejection();
    void currentStackChanged(uint32_t index);
    void addWB();
    void removeCurrentWB();
    void wbSelectionChanged(int newWbID);
    void wbComboSlectionChanged(int index);
    void showLog();

private:
    VtSinglePlot* makeSinglePlot(int xType, int yType, const QString& xLabel, const QString& xUnit,
                                 const QString& yLabel, const QString& yUnit);
    void emptyEditedCurves();
    // After undo, redo or a pick in the edit log: the model's current stack follows the combo.
    void resyncCurrentStack();

    std::unique_ptr<Ui::TDEMStackRejectionDialog> m_ui;
    QSharedPointer<TDEMProcessSite> m_site;
    std::shared_ptr<StackedTsReader> m_stackReader;
    VtSinglePlot* m_rawWavePlot = nullptr;
    VtSinglePlot* m_rawDecayPlot = nullptr;
    VtSinglePlot* m_txPlot = nullptr;
    VtMultiStackedAvgPlot* m_waveResultsPlot = nullptr;
    VtMultiStackedAvgPlot* m_decayResultsPlot = nullptr;
    StackMaskFilterProxy* m_wbProxy = nullptr;
    QString m_wbTag;
    QString m_freqText;
    int32_t m_rejectedCount = 0;
    uint32_t m_shownWbId = 0;
    QColor m_stackColour;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
};
