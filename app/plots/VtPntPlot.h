#pragma once

#include "plots/LayoutMode.h"
#include "common/ChannelProcessInfo.h"
#include "plots/VtBaseDblPlot.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ProcessType.h"

#include <QMap>

class QAction;
class QCheckBox;
class QComboBox;

// Result plot of a parallel noise test: spectral densities on the top rect, coherence and
// signal ratio on the bottom rect, over frequency. Its tool bar picks the two compared channels,
// locks the scale, prints, saves CSV, switches the validator guides and places the legend; the
// owners read the choices and draw the curves.
class VtPntPlot : public VtBaseDblPlot {
    Q_OBJECT
public:
    VtPntPlot(LayoutMode mode, QWidget* parent = nullptr);

    void setupToolbar(bool withPrintAndCsv);
    void setChannels(const QMap<ProcessingComponents, ChannelProcessInfo>& channels);
    QString getChannelDesc(const ChannelInfo& info, ProcessType processType,
                           bool calibratedBySerial) const;
    // Row and column of a processing component tag in the 7x7 cross-power matrix; -1 when unknown.
    static int getMatrixIdxOfProcChangTag(const QString& tag);

    QComboBox* channel1Combo = nullptr;
    QComboBox* channel2Combo = nullptr;
    QCheckBox* validatorGuidesBox = nullptr;
    QAction* validatorGuidesAction = nullptr;
    QAction* validatorSeparatorAction = nullptr;

signals:
    void channelSelectionChanged();
    void validatorLinesToggled();

public slots:
    void checkForGraphSelection(VtGraph* graph, int graphIdx) override;
    void updateSelectionPointLbl() override;
};
