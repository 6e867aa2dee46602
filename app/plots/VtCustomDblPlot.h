#pragma once

#include "plots/VtDblPlot.h"

class QAction;
class QCheckBox;
class QComboBox;

// The MT double plot with its tool bar: the output parameter (geo mode) to show, error bars,
// scale lock, print and CSV, log or linear axes, the XX and YY components, the phase unit, the
// phase layout and the legend corner. Sites are added with the geo mode the tool bar shows;
// owners redraw their sites when it changes.
class VtCustomDblPlot : public VtDblPlot {
    Q_OBJECT
public:
    VtCustomDblPlot(QWidget* parent, bool withToolbar, VTPlotDataType x, VTPlotDataType topY,
                    VTPlotDataType bottomY);

    void setupPredefinedToolbar(bool withPrintAndCsv, bool withXXYYBox) {
        setupPredefinedToolbar(withPrintAndCsv, withPrintAndCsv, withXXYYBox);
    }
    // Save CSV only where the owner writes the table: a plot that emits the request to no one
    // would offer a button that does nothing.
    void setupPredefinedToolbar(bool withPrint, bool withCsv, bool withXXYYBox);
    void setGeoModeCmbIdx(OutputMode mode, bool blockSignals);
    OutputMode getCurrentGeoMode() const;
    void setTipperEnabled(bool enabled);
    void setGeoComboVisible(bool visible);

    using VtDblPlot::addMultiDblGraphs;
    using VtDblPlot::addMultiDblGraphsToGroup;
    bool addMultiDblGraphsToGroup(SiteGraphData& data, int groupIdx, bool highlighted, QCPScatterStyle style,
                                  bool showXXYY);
    bool addMultiDblGraphs(SiteGraphData& data, QCPScatterStyle style, bool showXXYY);

    QComboBox* geoModeCombo = nullptr;
    QAction* geoModeAction = nullptr;
    QAction* tipperWarningAction = nullptr;
    PhaseUnit phaseUnit = PhaseUnit(0);
    bool showXXYY = false;
    QCheckBox* xxYYBox = nullptr;

signals:
    void geoModeChanged();
    void xxYYShowHideChanged();

public slots:
    int changingViewInfoBox();
    void newPhaseUnitRequested(int index, bool checked);
    void newPhaseModeRequested(int index, bool checked);
    void newFrequencyModeRequested(int index, bool checked);
    void newAmpModeRequested(int index, bool checked);
    void geoModeComboIdxChanged();

private:
    void addRadioGroup(const QString& label, const QString& first, const QString& second, int checkedId,
                       void (VtCustomDblPlot::*slot)(int, bool), bool connectBeforeCheck);
};
