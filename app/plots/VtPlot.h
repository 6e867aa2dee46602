#pragma once

#include "plots/PhaseUnit.h"
#include "plots/VTPlotDataType.h"
#include "plots/VTPlotDataTypeProp.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QWidget>
#include <qcustomplot.h>
#include <vector>

class QMenu;
class QShortcut;
class QTimer;
class QToolBar;
class QVBoxLayout;
class SpecialCheckboxLegendItem;
class VtAxisRect;
class VtGraph;
class VtGraphGroup;

// The widget under every axis-rect plot: one QCustomPlot with an optional tool bar, title and
// subtitle, the axis rects, graph groups, the data-type table, a point label, the mouse and key
// handling shared by all plots, the context menu, the focus effect, time gates and exports.
// Most operations apply the same call to every axis rect and ask for a queued replot.
class VtPlot : public QWidget {
    Q_OBJECT
public:
    VtPlot(QWidget* parent, bool withToolbar);
    ~VtPlot() override;

    // Fan-out operations
    void raiseGraphToTop(const QString& name);
    void clearGraphs();
    void clearPointSelection();
    void setAxisRectFocusColor(QColor colour);
    void setPhaseUnit(const PhaseUnit& unit, bool convertX);
    void setDataRangeLimit(double min, double max, VTPlotAxisType axis);
    void adjustRange(bool expand);
    // Every axis rescaled to the visible graphs with a margin, then snapped outwards to its ladder.
    void fitToData();
    void setShowUnits(int rectIndex, bool show, VTPlotAxisType axis);

    // Queries
    bool hasData() const;
    double getSelectedX() const;
    int getHighlightedGroupIdx() const;
    int getWarningLegendItemsCount() const;

    // Title and look
    void setTitle(const QString& text);
    void setSubTitle(const QString& text);
    void setTitleFont(QString family, int pointSize, bool bold);
    void removeSubTitle();
    void setBackgroundColour(QColor colour);

    // Graph groups
    int addGroup(const QString& name, const QCPScatterStyle& style, double value);
    void setGroupIdxHighlighted(int idx, bool highlighted);
    void selectGroup(int idx);
    void graphFromGroupSelected(VtGraphGroup* group);
    void setGroupName(int idx, QString name);
    void removeGroup(int idx);
    void removeGroup(VtGraphGroup* group);

    void enableRightLeftShortcutKeys(AxisOrder order);
    void enableOverlaying(bool withLegend);
    void reloadData(bool replotAfter);
    void setFocusInEffect();
    void setFocusOutEffect();

    // Time gates
    void addTimeGates(std::vector<double> gateTimes, const QVector<double>* keys,
                      const QVector<double>* values);
    void setTimeGateVisibility(bool visible);
    void removeTimeGates();

    // Exports
    QPixmap toPixmap(int width, int height);
    // The PNG export itself: 1920 x 1080 pixels at 96 dpi whatever the widget's size.
    bool savePngFile(const QString& path);
    // The file name savePNG proposes.
    QString proposedPngName() const;

    QSize minLayoutSize = QSize(500, 500);
    QColor focusColor = Qt::blue;
    QMap<VTPlotDataType, VTPlotDataTypeProp> dataTypes;
    QCustomPlot* plot = nullptr;
    QCPTextElement* title = nullptr;
    QCPTextElement* subtitle = nullptr;
    // Shown while the mouse rests on the subtitle: what a short subtitle leaves out.
    QString subtitleToolTip;
    QCPLegend* overlayLegend = nullptr;
    QCPItemText* pointLabel = nullptr;
    SpecialCheckboxLegendItem* timeGateLegendItem = nullptr;
    QList<QCPAbstractItem*> timeGateItems;
    QCPGraph* timeGateGraph = nullptr;
    double timeGateTop = 0.0;
    QTimer* replotTimer = nullptr;
    QTimer* pointInfoTimer = nullptr;
    QPoint lastMousePos;
    QPoint mouseDownPos;
    bool errorBarsVisible = true;
    bool focusEffectEnabled = true;
    bool titleEditable = true;
    bool overlayMode = false;
    bool csvMenuEnabled = true;
    bool plottableClickEnabled = true;
    bool selectOnRelease = true;
    int nextLayoutRow = 0;
    int nextGroupId = 0;
    QList<VtAxisRect*> axisRects;
    QMap<int, VtGraphGroup*> groups;
    VtGraphGroup* selectedGroup = nullptr;
    VtGraphGroup* highlightedGroup = nullptr;
    QToolBar* toolbar = nullptr;
    // The tool bar's further rows: what the first cannot hold at the plot's width, when the plot
    // lets its tool bar take them (a page with the height to spare).
    bool toolbarWraps = false;
    QList<QToolBar*> toolbarRows;
    QVBoxLayout* layout = nullptr;
    QShortcut* rightKey = nullptr;
    QShortcut* leftKey = nullptr;

signals:
    void plotRangeChanged(QCPRange range);
    void pointSelectionCleared();
    void saveToCsvRequested();
    void newPointSelected(double x);

public slots:
    virtual void setDataRangeLimit(QPair<double, double> limits, VTPlotAxisType axis);
    virtual void setAxisLabel(int rectIndex, VTPlotAxisType axis, QString label, QString unit);
    void setAxisRange(QCPRange range, Qt::Orientation orientation = Qt::Horizontal);
    void setLegendPosition(int pos);
    void toggleLegend(bool enabled);
    void toggleErrorBars(bool enabled);
    void toggleScaleToErrorBars(bool tf);
    void zoomToFullView();
    void print();
    void savePNG();
    virtual void selectNextX();
    virtual void selectPrevX();
    void replot();
    void addWidgetToToolbar(QWidget* widget, bool addSeparator = false);
    void addActionToToolbar(QAction* action, bool addSeparator = false);
    void clearSelection();
    void lockPlotRange(bool lock);
    void recordMouseDown(QMouseEvent* event);
    void titleDoubleClick(QMouseEvent* event, QCPTextElement* element);
    void mouseWheel();
    void plottableClicked(QCPAbstractPlottable* target, int dataIndex, QMouseEvent* event);
    void pointSelected(double x, bool showSelectLine = true);
    void checkAxisRangeLimit();
    void legendClicked(QCPLegend* legend, QCPAbstractLegendItem* legendItem, QMouseEvent* event);
    void showPointInfo();
    void userDblclicked(QPoint pos);
    void checkSelection(QMouseEvent* event);
    virtual void customMenuContextRequested(QPoint p);
    virtual void setup(bool withTitles);
    virtual void resetGraphsLegendItems(bool useSelected);
    virtual void initAllAxisConnections();
    virtual void checkForGraphSelection(VtGraph* graph, int graphIdx) = 0;
    virtual void updateSelectionPointLbl() = 0;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A tool bar row whose items changed their size is laid out again.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void setupdataTypes();
    void initConnections();
    void setupPointLbl();
    void queuedReplot();
    // The "Legend:" selector of the tool bars; entry index = LegendPositionType.
    void addLegendPositionCombo(bool separatorBefore);
    // The context menu entries every plot has: Full View and Save PNG.
    void addViewAndPngActions(QMenu* menu);

private:
    void applyFocusLook(const QColor& colour, int titleWeight);
    void flowToolbar(int width);
    QList<QAction*> wrapSeparators;
    void showWarningToolTip(QPoint pos);
    bool isValidGroupKey(int idx) const;
};
