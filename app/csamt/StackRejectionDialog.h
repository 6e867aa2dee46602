#pragma once

#include "csamt/StackRejectionDialogBase.h"
#include "sites/SiteFingerprint.h"

#include <QModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CSAMTProcessSite;
class StackedTsReader;
class StackMaskFilterProxy;
class StackRejectionModel;
class VtDblPlot;
class VtStackedAvgPlot;
class VtTimeSeriesPlot;
class QAction;

namespace Ui {
class StackRejectionDialog;
}

// The editor in which the user accepts or rejects single stacks of one CSAMT site, in the
// workbenches of the site's electric-channel stack-mask model: the E and H (and, when the site
// has one, transmitter-current) samples of the current stack, the average of the accepted stacks
// of its frequency and the workbench's resistivity and phase. Every toggle is undoable; the mask
// file is written when the dialog closes, which it reports through editorClosing.
class StackRejectionDialog : public StackRejectionDialogBase {
    Q_OBJECT
public:
    // Throws VtException when the site has no electric-channel model or a stacked file cannot be read.
    StackRejectionDialog(QSharedPointer<CSAMTProcessSite> site, unsigned int workbenchId, QWidget* parent = nullptr);
    ~StackRejectionDialog() override;

    void updateFreqResultPlot(bool rebuild);
    void updateTsResultPlot(float freq);
    void updateRejectionButtonText(const QModelIndex& stack);
    void setJEXPlotEnabled(bool enabled);

    SiteFingerprint openingFingerprint() const { return m_initFp; }
    QSharedPointer<CSAMTProcessSite> site() const { return m_site; }
    StackRejectionModel* model() const { return m_model; }
    VtDblPlot* resultPlot() const { return m_resultPlot; }
    VtStackedAvgPlot* averagePlot() const { return m_avgPlot; }
    VtTimeSeriesPlot* timeSeriesPlot() const { return m_tsPlot; }
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }

public slots:
    void refreshFreqResultPlot(QStringList uuids);
    void prevStack();
    void nextStack();
    void toggleStackRejection();
    void currentStackChanged(uint32_t index);
    void addWB();
    void removeCurrentWB();
    void wbSelectionChanged(int newID);
    void wbComboSlectionChanged(int index);
    void showLog();

private:
    void refreshCurrentStack();

    std::unique_ptr<Ui::StackRejectionDialog> m_ui;
    VtTimeSeriesPlot* m_tsPlot = nullptr;
    VtStackedAvgPlot* m_avgPlot = nullptr;
    VtDblPlot* m_resultPlot = nullptr;
    QSharedPointer<CSAMTProcessSite> m_site;
    // Owned here, so that a constructor that throws after opening them still releases them.
    std::unique_ptr<StackedTsReader> m_eReader;
    std::unique_ptr<StackedTsReader> m_hReader;
    std::unique_ptr<StackedTsReader> m_jexReader;
    StackMaskFilterProxy* m_wbProxy = nullptr;
    QString m_hKey;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
};
