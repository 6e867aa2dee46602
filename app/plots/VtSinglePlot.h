#pragma once

#include "plots/CurveType.h"
#include "plots/GraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/VtPlot.h"

#include <QList>
#include <QPair>

// The plot with exactly one axis rect: graphs and graph groups, a large "no data" label that
// doubles as a missing-metadata warning, key-range rectangles and a CSV export of the curves.
class VtSinglePlot : public VtPlot {
public:
    VtSinglePlot(VTPlotDataType xType, VTPlotDataType yType, bool withTitle, bool withToolbar,
                 QWidget* parent = nullptr);
    ~VtSinglePlot() override;

    bool addGraph(GraphDataSources sources, GraphProperties properties, bool select);
    bool addGraphToGroup(int groupIdx, GraphDataSources sources, GraphProperties properties);
    void setNoDataWarningText(QString text);
    void setNoDataWarningVisible(bool visible);
    using VtPlot::setAxisLabel;
    void setAxisLabel(VTPlotAxisType axis, QString label, QString unit);
    void addRectItem(quint64 startKey, quint64 endKey, double value1, double value2, CurveType curve);
    bool selectPointOnX(double x);
    void addCSVHeader(QString name, double value);
    void saveCSV();
    QString getHeaderDump() const;
    QString getCSVDump() const;
    // Writes both halves of the CSV text; false when the file could not be written.
    bool writeCsvFile(const QString& path) const;

    void customMenuContextRequested(QPoint position) override;
    void checkForGraphSelection(VtGraph* graph, int graphIdx) override;
    void updateSelectionPointLbl() override;

    VtAxisRect* axisRect = nullptr;
    QCPTextElement* noDataLabel = nullptr;
    QList<QPair<QString, double>> csvHeaders;
};
