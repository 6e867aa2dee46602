#pragma once

#include <QString>
#include <QVector>
#include <qcustomplot.h>

class VtGraph;

// Graphs that a plot selects and highlights together (for example all curves of one site).
// Owned by its plot; the plot appends the graphs and sets each graph's group.
class VtGraphGroup {
public:
    VtGraphGroup(const QString& name, const QCPScatterStyle& style, double value);

    void setGraphsSelected(bool selected);
    void setGraphsHighlighted(bool highlighted);
    bool hasGraphWithAxisId(int id) const;
    // Renames the graphs' plottables; the group keeps its own name.
    void setName(QString newName);

    QString name;
    QCPScatterStyle scatterStyle;
    double value;
    QVector<VtGraph*> graphs;
};
