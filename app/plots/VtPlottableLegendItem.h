#pragma once

#include <qcustomplot.h>

// The library's plottable legend entry with a label of its own: when the label is not empty the
// entry shows it instead of the plottable's name, so an entry can be shown and matched by a
// name other than the plottable's (a component name for a graph named after its site).
class VtPlottableLegendItem : public QCPPlottableLegendItem {
    Q_OBJECT
public:
    VtPlottableLegendItem(QCPLegend* parent, QCPAbstractPlottable* plottable,
                          QString legendLabel = QString());

    // The text the entry shows.
    QString text() const;

    QString legendLabel;

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
};
