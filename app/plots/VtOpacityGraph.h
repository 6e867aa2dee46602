#pragma once

#include "plots/VtGraphData.h"

#include <qcustomplot.h>

// A graph whose scatter symbols carry one opacity per point. The library's container holds
// keys and values; the opacities live in a vector in step with it. Points added without an
// opacity, or through the library's own setters, are drawn opaque. Lines, fills and impulses
// are drawn without per-point opacity.
class VtOpacityGraph : public QCPGraph {
    Q_OBJECT
public:
    VtOpacityGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void setData(QSharedPointer<QCPGraphDataContainer> data);
    void setData(const QVector<double>& keys, const QVector<double>& values, bool alreadySorted = false);
    void setData(const QVector<double>& keys, const QVector<double>& values, const QVector<double>& alphas,
                 bool alreadySorted = false);
    void addData(const QVector<double>& keys, const QVector<double>& values, bool alreadySorted = false);
    void addData(const QVector<double>& keys, const QVector<double>& values, const QVector<double>& alphas,
                 bool alreadySorted = false);
    void addData(double key, double value);
    void addData(double key, double value, double alpha);

    // Opacity of the stored point at index; 1.0 for points stored without one.
    double alphaAt(int index) const;
    VtGraphData pointAt(int index) const;
    // Rewrites the opacity of every stored point (the sources are not touched).
    void setAllAlphas(double alpha);

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

    // Pixel positions of the scatter symbols of dataRange and, in step, their opacities.
    // Points with a NaN value are left out.
    void getScatters(QVector<QPointF>* scatters, QVector<double>* alphas,
                     const QCPDataRange& dataRange) const;
    virtual void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                 const QVector<double>& alphas, const QCPScatterStyle& style) const;

private:
    bool hasOwnAlphas() const;
    void mergePoints(QVector<VtGraphData> points, bool alreadySorted);

    // In step with mDataContainer while it holds per-point opacities; empty otherwise.
    QVector<double> mAlphas;
};
