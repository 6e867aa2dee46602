#pragma once

#include "common/MPMaskRange.h"
#include "plots/CurveType.h"

#include <QColor>
#include <QModelIndex>
#include <QWidget>

#include <limits>

class CPProxyModel;
class CrosspowerController;
class PolarSelector;
class QTimer;

namespace Ui {
class PolarSelectorView;
}

// The magnitude/phase mask editor: the polar plot of the current frequency's cross-powers with
// a draggable sector and four limit boxes. Works in degrees; the mask model holds radians.
class PolarSelectorView : public QWidget {
    Q_OBJECT
public:
    PolarSelectorView(CPProxyModel* model, QWidget* parent = nullptr);
    ~PolarSelectorView() override;

    // Room for a circle that can be worked on beside the controls; the plot's own hint is a few pixels.
    QSize sizeHint() const override;

    void setController(CrosspowerController* controller);
    MPMaskRange getCurrentRangesInRad(CurveType curve) const;

    PolarSelector* polarPlot() const { return m_plot; }
    double frequency() const { return m_frequency; }
    bool isEditable() const { return m_editable; }
    const MPMaskRange& xyRange() const { return m_xyRange; }
    const MPMaskRange& yxRange() const { return m_yxRange; }

    // The shown range kept inside the frequency's default limits.
    static void ensureRangeLimits(MPMaskRange& range, const MPMaskRange& limits);

signals:
    void xyClicked(MPMaskRange range, bool checked);
    void yxClicked(MPMaskRange range, bool checked);
    void updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType, bool doReplot);
    void logScaleChangeRequest(int scale);

public slots:
    void selectedFrequencyChanged(double frequency, MPMaskRange xy, MPMaskRange yx);
    void setFreqDefaultRanges(MPMaskRange xy, MPMaskRange yx);
    void frequencySelectionCleared();
    void setPolarViewEditable(bool editable);
    void maskSelectionChanged(QModelIndex newIdx, QModelIndex oldIdx);
    MPMaskRange& getCurrentCurveRanges();
    CurveType getCurrentCurveType() const;

private slots:
    void xyBtn_clicked();
    void yxBtn_clicked();
    void minMagnitudeBoxValEdited();
    void maxMagnitudeBoxValEdited();
    void minPhaseBoxValEdited();
    void maxPhaseBoxValEdited();
    void refreshBoxes();
    void logScaleChanged(bool checked);
    void selectorValuesChanged(MPMaskRange ranges);

private:
    void curveClicked(CurveType curve);
    void loadRanges(bool doReplot);
    void updateBoxes();
    void updateSector(bool doReplot);
    void enableBoxes(bool enable);
    void enableButtons(bool enable);
    void modifyModel();
    bool plotHasData() const;
    bool hasFrequency() const;

    QColor m_xyPen = Qt::red;
    QColor m_yxPen = Qt::blue;
    QColor m_xyFill = QColor(255, 209, 216, 96);
    QColor m_yxFill = QColor(153, 204, 255, 96);
    PolarSelector* m_plot = nullptr;
    MPMaskRange m_xyRange;
    MPMaskRange m_yxRange;
    MPMaskRange m_xyLimits;
    MPMaskRange m_yxLimits;
    CurveType m_activeCurve = CurveXY;
    CPProxyModel* m_model;
    double m_frequency = std::numeric_limits<double>::infinity();
    bool m_editable = false;
    Ui::PolarSelectorView* m_ui;
    CrosspowerController* m_controller = nullptr;
    QTimer* m_refreshTimer;
};
