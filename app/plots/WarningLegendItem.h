#pragma once

#include <QIcon>
#include <qcustomplot.h>

// A legend entry standing for a graph whose site lacks metadata: an exclamation icon and the
// graph's name, with a tool tip that the plot shows while the mouse is over the entry.
class WarningLegendItem : public QCPAbstractLegendItem {
    Q_OBJECT
public:
    WarningLegendItem(QCPLegend* parent, QCPGraph* graph);

    QString text;
    QString toolTip;
    QIcon icon;
    QCPGraph* graph; // not owned

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
};
