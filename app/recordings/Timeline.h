#pragma once

#include "recordings/TimelineItemProperties.h"
#include "recordings/TimelineScale.h"
#include "vtlib/base/UniversalCalibrationType.h"

#include <QFont>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class CalibrationModel;
class QGraphicsItemGroup;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QMenu;
class QMimeData;
class QPushButton;
class RecordingFilterProxyModel;
class TimelineItem;

// Mode 1 replaces the selection; any other value adds to it.
enum SelectionMode : int { AddToSelection = 0, ReplaceSelection = 1 };

// The recordings of a project as bars on a time axis, one row per receiver, with date ticks
// chosen by the zoom level, zoom buttons, and receiver labels with a calibration icon. The
// record map (by uuid) is the view's model; the scene is rebuilt from it by constructTimeline.
class Timeline : public QGraphicsView {
    Q_OBJECT
public:
    static const QString LEGEND_TIME_FORMAT;
    // Asks for a new group's name; false when the user cancels. Tests replace it.
    using GroupNamePrompt = std::function<bool(QWidget* parent, QString& name)>;
    static void setGroupNamePrompt(GroupNamePrompt prompt);

    Timeline(QWidget* parent, QString settingsGroup, CalibrationModel* calibrationModel);
    ~Timeline() override;

    void appendNewItem(const TimelineItemProperties& properties);
    void clearItemListProp();
    void reconstructTimeline();
    void updateItemMetadata(const TimelineItemProperties& properties);
    void setItemVisible(const QString& uuid, bool visible);
    void setAllItemsEnabled(bool enabled);
    void enableItems(const QSet<QString>& ids);
    void refreshZoomButtonsState();
    void saveScaling();
    void updatePixmapForReceiver(int serial, bool calibrationExists);

    void clearSelection();
    // Selects the record after (or before) the selected one, the first (or last) when none is.
    void selectNeighbour(bool next);
    QStringList getSelectedItemsByID() const;
    QList<QPersistentModelIndex> getSelectedIndices() const;

    // Fills the context menu; false (menu untouched) when no menu belongs here.
    bool buildContextMenu(QMenu& menu);
    void addSelectionToGroup(int groupRow);
    void addSelectionToNewGroup();

    void zoomInStep();
    void zoomOutStep();
    void fullView();

    RecordingFilterProxyModel* groupModel = nullptr;

    // Read access for owners and tests.
    const QMap<QString, TimelineItemProperties>& records() const { return m_records; }
    TimelineItem* bar(const QString& uuid) const { return m_bars.value(uuid); }
    const TimelineScale::Axis& axis() const { return m_axis; }
    int dayCount() const { return m_axis.days; }
    int rowCountShown() const { return m_rowCount; }
    double rowHeight() const { return m_rowHeight; }
    double keptScale() const { return m_keptScale; }
    double fitScale() const { return m_fitScale; }
    double horizontalScale() const;
    QRectF barsRect() const { return m_barsRect; }
    // The tick level shown, or -1 when none is.
    int shownTickLevel() const { return m_shownTickLevel; }
    // Hours between the labelled hour ticks shown, 0 when none are.
    int shownHourStep() const { return m_shownHourStep; }
    QGraphicsPixmapItem* calibrationIcon(int serial) const { return m_calIcons.value(serial); }
    QPushButton* zoomInButton() const { return m_zoomIn; }
    QPushButton* zoomOutButton() const { return m_zoomOut; }
    QPushButton* fullViewButton() const { return m_fullView; }
    TimelineItem* hoveredItem() const { return m_hovered; }
    const QList<QString>& csamtSites() const { return m_csamtSites; }
    QGraphicsItemGroup* rowLabelGroup() const { return m_rowLabels; }
    // Room a bar brought into view keeps from the view's edges: the row labels' column and a gap.
    int barMargin() const;
    // Scrolls the bar into view clear of the row labels' column and of the time labels' band;
    // a view too narrow for the margin on both sides keeps the one on the labels' side.
    void bringIntoView(const QGraphicsItem* bar);

signals:
    void folderListDropped(QStringList folders);
    void deleteRequested(QList<QPersistentModelIndex> recIndices);
    void itemSelected(QPersistentModelIndex source_idx);
    void selectionCleared();
    void itemHovered(QString uuid, bool hovered);
    void exportRec();
    void showReceiverIcon();

public slots:
    void updateTimeTicks();
    void setItemHovered(QString uuid, bool hovered);
    void multiSelectByIds(QList<QPersistentModelIndex> itemList);
    void setItemSelected(QString uuid, bool select, SelectionMode mode);
    void setItemSelected(QString uuid, bool select);
    void refreshReceiverCalOptions(QList<QPair<int, UniversalCalibrationType>> rxSerials);
    void constructTimeline();
    void selectionChanged();
    void hoverEvent(bool hovered, TimelineItem* item);
    void recalculateScale(bool recalculateZoomLimit);
    void recalculateScale();
    void setCsamtSites(QList<QString> uuids);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void zoomBy(double factor);
    void applyScale(double scale);
    // The scale a view with bars starts from: the kept one at its saved scroll position, or a
    // fit of the bars when there is none.
    void applyKeptScaleOrFit();
    // Scrolls the bars to where a reopened view shows them.
    void placeBars();
    // The user moved the view to this scroll position: resizes keep it from now on.
    void keepUserScroll(int value);
    // The shown bars' extent in the scene; null when none shows.
    QRectF visibleBarsRect() const;
    // Where the full view puts the bars' left edge and how many pixels it gives them.
    void fitRoom(int& left, int& usable) const;
    // Builds the labels and lines of a tick level the first time it is shown.
    void ensureTicks(TimelineScale::TickLevel level);
    // Builds the labels and dotted lines of hour ticks every `step` hours the first time they show.
    void ensureHourTicks(int step);
    void hideTickLabelsOutOfPlace();
    // Pixels the full view keeps free on each side of the bars in a view wide enough for both.
    int fitSide() const;
    // Whether the bar and its name lie whole between the row labels' column and the view's right
    // edge, clear of the zoom buttons.
    bool standsClear(const QGraphicsItem* bar) const;
    // Widens or narrows the scene to the bars and a full view's margin at `scale`.
    void fitSceneToScale(double scale);
    QString settingsGroupPath() const;
    bool showReceiverIconChecked(const QStringList& selected) const;
    // Whether a drop of this data is acted on: folders, with a receiver of folderListDropped.
    bool takesDrop(const QMimeData* data) const;

    QHash<QString, TimelineItem*> m_bars;
    QMap<QString, TimelineItemProperties> m_records;
    TimelineItem* m_hovered = nullptr;
    double m_rowHeight = 0.0;
    TimelineScale::Axis m_axis;
    int m_rowCount = 0;
    int m_savedScroll = 0;
    double m_keptScale = -1.0;
    double m_fitScale = 0.0;
    QString m_settingsGroup;
    QFont m_labelFont;
    QGraphicsItemGroup* m_axisGroup = nullptr;
    QGraphicsItemGroup* m_rowLabels = nullptr;
    // The time labels and their opaque band; kept at the view's top edge.
    QGraphicsItemGroup* m_header = nullptr;
    QGraphicsRectItem* m_headerBand = nullptr;
    // The dotted lines between the rows, as long as the scene.
    QList<QGraphicsLineItem*> m_trackLines;
    // Label and line groups per tick level; built on first show.
    std::array<QGraphicsItemGroup*, 4> m_tickLabels{};
    std::array<QGraphicsItemGroup*, 4> m_tickLines{};
    std::array<bool, 4> m_ticksBuilt{};
    int m_shownTickLevel = -1;
    // Hour ticks by their step in hours; built on first show.
    QMap<int, QGraphicsItemGroup*> m_hourTicks;
    // Their labels, on the band at the top.
    QMap<int, QGraphicsItemGroup*> m_hourLabels;
    int m_shownHourStep = 0;
    // Width of the row labels with their calibration icons, in pixels.
    double m_labelColumnWidth = 0.0;
    // Least distance between hour ticks: a date label's width, so an hour label never covers one.
    double m_hourSpacing = 0.0;
    // Whether the kept scale has been applied to bars since the view was made.
    bool m_keptScaleShown = false;
    // Whether resizes place the bars anew: a kept scale shown, not scrolled or zoomed since.
    bool m_placeBars = false;
    CalibrationModel* m_calModel = nullptr;
    QMap<int, QGraphicsPixmapItem*> m_calIcons;
    QPixmap m_tickPixmap;
    QPixmap m_crossPixmap;
    QRectF m_barsRect;
    // Every bar's, shown or not: what the scene spans.
    QRectF m_allBarsRect;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QPushButton* m_fullView = nullptr;
    QList<QString> m_csamtSites;
};
