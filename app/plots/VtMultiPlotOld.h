#pragma once

#include "plots/VTPlotDataType.h"
#include "plots/VtPlotType.h"

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <qcustomplot.h>

class QLabel;
class QMenu;
class QTimer;
class QVBoxLayout;

// Plot panels stacked into one figure over a common x axis: one title, subtitle and x label,
// the same x range on every panel (clamped into an optional limit), the left and right margins
// of all panels unified so that the data areas line up, a hover read-out and exports of the whole
// figure. Each panel is a bare QCustomPlot owned by this widget.
class VtMultiPlotOld : public QWidget {
    Q_OBJECT
public:
    VtMultiPlotOld(const QString& name, const QString& title, const QString& subtitle, const QString& xLabel,
                   bool xIncreasing, bool xLogarithmic, VtPlotType type, QWidget* parent = nullptr);
    ~VtMultiPlotOld() override;

    virtual QCustomPlot* addPlot(const QString& name, const QString& yLabel, bool yReversed,
                                 bool yLogarithmic);

    void setZoomDirection(Qt::Orientations orientations);
    void setPlotBackground(const QBrush& brush);
    void setSkipRescale(QCustomPlot* panel);

    // The figure as an image of the widget's size (what the PNG export saves).
    QImage renderImage();
    // Renders the figure onto a PDF page of the widget's size in points.
    bool renderPdf(const QString& path);
    // The tooltip text for a position over a panel; empty where none is shown.
    QString pointInfoText(QCustomPlot* panel, QPoint pos) const;

    int minimumPanelHeight = 50;
    bool xIncreasing;
    bool xLogarithmic;
    QList<QCustomPlot*> plots;
    QList<QCustomPlot*> skipRescale;
    QVBoxLayout* outerLayout = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* subtitleLabel = nullptr;
    QVBoxLayout* panelLayout = nullptr;
    QLabel* xLabel = nullptr;
    QMenu* contextMenu = nullptr;
    QMargins currentMargins;
    QTimer* hoverTimer = nullptr;
    QTimer* wheelTimer = nullptr;
    QPoint lastMousePos;
    QCustomPlot* hoverPlot = nullptr;
    QCPRange xRangeLimit = QCPRange(0, 0);
    Qt::Orientations zoomDirection = Qt::Horizontal | Qt::Vertical;
    VtPlotType plotType;

signals:
    void customContextMenuRequested(QPoint pos, QCustomPlot* plot);
    void xRangeChanged(QCPRange newRange);
    void plotMarginChanged(QMargins newMargin);
    void mouseWheelEvent(bool entered);

public slots:
    void zoomToFullView();
    void setXRangeLimit(QCPRange range);
    void setXRange(QCPRange range);
    void setPlotMargin(QMargins margin);
    void toggleLegends(bool on);
    void setLegendPosition(LegendPositionType pos);
    void setTitle(const QString& text);
    void setSubTitle(const QString& text);
    void setXLabel(const QString& text);
    void setPlotType(VtPlotType type);
    void setXIncrement(bool increasing);
    void setXLogarithmic(bool logarithmic);
    void savePNG();
    void savePDF();
    void print();
    void printTo(Print_Type format);
    void saveCSV();
    void adjustRange();
    void checkIfPlotSizeChanged();
    void showPointInfo();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasLimit() const;
    void unifyMargins();
    // Value ticks for each panel's height: labels near both ends that do not run into each
    // other; true when a panel changed.
    bool fitValueTicks();
    // A panel's least height leaves its curve room beside the axes' labels.
    void keepDataRoom();
    QTimer* marginTimer = nullptr;
};
