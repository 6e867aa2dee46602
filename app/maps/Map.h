#pragma once

#include "maps/MapItemProperties.h"
#include "maps/VtMapProjection.h"
#include "maps/VtMapServiceProvider.h"

#include <QFont>
#include <QGeoCoordinate>
#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QContextMenuEvent;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QMenu;
class QPushButton;
class QTimer;
class VtLineItem;
class VtMapGrid;
class VtMapItem;
class VtRubberBandItem;
class VtStaticMapLayer;
class VtWatermark;

// The map view: graphic items built from records keyed by id, drawn in the plane of a Web
// Mercator or UTM projection over a tile background, with grid, frame, overlay labels, toolbar,
// mouse modes, context menus and the selection and hover signals. Scene units are plane metres;
// the view flips y so north is up. Subclasses turn records into items through createItem.
class Map : public QGraphicsView {
    Q_OBJECT
public:
    enum mouseDragState : int32_t { RubberBandMode = 0, LineMode = 1, PanMode = 2, RulerMode = 3 };
    Q_ENUM(mouseDragState)

    static constexpr double ZOOM_FACTOR_MOUSE = 0.1;
    static constexpr double ZOOM_FACTOR_BUTTON = 0.5;
    static constexpr int ITEM_SIZE = 15;
    static constexpr int TOOLBAR_ICON_SIZE = 24;
    static constexpr int FRAME_BORDER_WIDTH = 40;
    static constexpr int TOOLBAR_POSITION_TOP = 45;
    static constexpr int TOOLBAR_POSITION_RIGHT = 75;
    static constexpr double MAP_BG_Z = 1.0;
    static constexpr double MAP_GRID_Z = 2.0;
    static constexpr double MAP_FRAME_BG_Z = 4.0;
    static constexpr double MAP_LABELS_Z = 5.0;
    static constexpr double MAP_WATERMARK_Z = 10.0;
    static constexpr double MAP_TOOLBAR_Z = 1000.0;
    static const QString TOOLBAR_ICON_FULLEXT;
    // Settings group and key of the tile service, and the service used without a valid setting.
    static const char* const SETTINGS_GROUP;
    static const char* const PROVIDER_KEY;
    static constexpr MapServiceType DEFAULT_SERVICE = ThunderforestCycleMap;

    Map(bool showToolButtons, bool layoutWatermark, QWidget* parent = nullptr);
    ~Map() override;

    void addNewItem(QList<MapItemProperties> list);
    void clearItemListProp();
    void updateItemMetadata(const QString& id, QList<MapItemProperties>& list);
    void setItemVisible(const QString& id, bool visible);
    void removeCurrentItems();
    void clearRxMapItems();
    void clearSelection();
    QString getIdOfSelectedItem() const;
    void setAllItemIdsHovered(const QString& id, bool hovered);

    void setProjectFolder(const QString& folder);
    void zoomIn(double factor);
    void zoomOut(double factor);
    QRectF calculateFullExtByItemsBoundary(const QRectF& itemsRect);
    // The point at a ground distance (metres) and azimuth (degrees clockwise from true north).
    QGeoCoordinate atDistanceAndAzimuth(const QGeoCoordinate& from, double distance, double azimuth) const;
    void drawMapFrameBG();
    void constructMap();
    // Places every shown name label beside its marker, clear of the others (done after each zoom
    // and label change, once the events have been handled).
    void layoutLabels();

    const VtMapProjection& getProjection() const { return projection; }
    VtStaticMapLayer* getMapLayer() const { return mapLayer; }
    const QRectF& getFullExtent() const { return fullExtent; }
    double getMinScale() const { return minScale; }
    double getMaxScale() const { return maxScale; }
    MapServiceType getServiceType() const { return serviceType; }
    mouseDragState getDragState() const { return dragState; }
    const QString& getHoveredId() const { return hoveredId; }
    QString cursorText() const;
    int getMapKind() const { return mapKind; }
    bool isConstructionPending() const { return constructionPending; }
    const QHash<QString, QList<VtMapItem*>>& getMapItems() const { return mapItems; }
    const QMap<QString, QList<MapItemProperties>>& getItemProperties() const { return itemProperties; }
    VtMapGrid* getGrid() const { return grid.get(); }

signals:
    void scaleChanged(QTransform t);
    void mapUpdated();
    void itemSelectionChanged(QList<QPersistentModelIndex> indices);
    void itemHovered(const QString& uuid, bool hovered);
    void exportSelected();
    void exportKML();
    void exportCSV();
    void deleteRequested(QList<QPersistentModelIndex> recIndices);
    void mapItemSelected(QPersistentModelIndex source_idx);
    void selectionCleared();

public slots:
    virtual void reconstructMap();
    virtual void zoomFullExtent();
    virtual void selectionChanged();
    void toggleSiteNameVisibility();
    void selectItemById(const QString& uuid);
    void setItemSelected(const QString& uuid, bool select);
    void clearItemSelection();
    void setItemHovered(const QString& uuid, bool hovered);
    void setProjection(const VtMapProjection& newPrj);
    void fetchBackground(bool cachedTilesOnly = false);
    void fetchBackground(MapServiceType type);
    void reFreshViewAccessories();
    // The coordinate read-out at the first place where it covers no other text of the map.
    void placeCursorLabel();
    // The read-out's text for a point of the scene.
    static QString coordinateText(const QPointF& scenePos);
    void toggleMouseDragBehaviour(mouseDragState dragState);
    void moveTimeout();
    void selectTimeout();
    void hoverEvent(bool hovered);
    void menuActionHovered(QAction* action);
    void menuActionActivated(QAction* action);

protected:
    virtual void populateContextMenuGroupsDisplay(QMenu& menu);
    virtual QList<VtMapItem*> createItem(QList<MapItemProperties>& properties) = 0;
    // Plain map items for records, each at its coordinate in the current projection.
    QList<VtMapItem*> createMapItems(const QList<MapItemProperties>& records);
    // The record index of each selected map item, in the scene's selection order.
    QList<QPersistentModelIndex> selectedItemIndices() const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    void showGeneralMenu(QContextMenuEvent* event);
    void showItemMenu(QContextMenuEvent* event);
    // Builds the menus without running them, so their entries can be read.
    void buildGeneralMenu(QMenu& menu);
    void buildItemMenu(QMenu& menu);
    QAction* runMenu(QMenu& menu, const QPoint& globalPos);
    void projectionIndexChanged(int index);
    void setupToolbar();
    void deleteToolItems();
    bool anyItemUnderMouse() const;
    void setFastRendering(bool on);
    // What the map draws over its name labels (tool bar, attribution), in viewport pixels.
    QVector<QRectF> coveredAreas();
    // What a name label reads, kept until its text changes.
    QString labelText(const QGraphicsTextItem* label);

    bool showToolButtons;
    bool layoutWatermark;
    bool siteNamesVisible = true;
    bool constructionPending = true;
    bool backgroundRequested = false;
    bool fastRendering = true;
    bool exportEnabled = true;
    double minScale = 0.01;
    double maxScale = 25.0;
    double minExtentHalf = 500.0;
    QFont labelFont;
    QGraphicsTextItem* projectionLabel = nullptr;
    QGraphicsTextItem* attributionLabel = nullptr;
    QGraphicsTextItem* cursorLabel = nullptr;
    QGraphicsSimpleTextItem* serviceMessage = nullptr;
    QGraphicsPixmapItem* frameItem = nullptr;
    QGraphicsPixmapItem* zoneWarningIcon = nullptr;
    QGraphicsPixmapItem* serviceWarningIcon = nullptr;
    QHash<QString, QList<VtMapItem*>> mapItems;
    // The same items in the order the scene draws them (of one depth, the later over the earlier).
    QVector<VtMapItem*> drawOrder;
    QMap<QString, QList<MapItemProperties>> itemProperties;
    VtMapItem* selectedMapItem = nullptr;
    QHash<QString, VtMapItem*> selectedMapItems;
    QString hoveredId;
    QPixmap framePixmap;
    QPushButton* zoomInButton = nullptr;
    QPushButton* zoomOutButton = nullptr;
    QPushButton* fullViewButton = nullptr;
    QPushButton* panButton = nullptr;
    QPushButton* rubberBandButton = nullptr;
    QPushButton* lineButton = nullptr;
    QPushButton* rulerButton = nullptr;
    QPoint lastMousePos;
    QPointF lastScenePos;
    QTimer* moveTimer = nullptr;
    QTimer* labelTimer = nullptr;
    QTimer* panLabelTimer = nullptr;
    VtWatermark* watermark = nullptr;
    VtLineItem* selectionLine = nullptr;
    VtLineItem* ruler = nullptr;
    VtRubberBandItem* rubberBand = nullptr;
    QComboBox* projectionCombo = nullptr;
    QString projectionName;
    std::unique_ptr<VtMapGrid> grid;
    QRectF fullExtent;
    // The view shows the last fit to the full extent: the user has not panned or zoomed since. A
    // rebuild then fits again, so arriving items are not left outside, and so does a resize, so a
    // fit made before the map had its size on screen is not kept.
    bool autoFitShown = false;
    // The items' rectangle of the last construction, from which the full extent is made.
    QRectF itemsExtent;
    QString projectName;
    QString projectPath;
    VtMapProjection projection;
    VtStaticMapLayer* mapLayer = nullptr;
    MapServiceType serviceType = DEFAULT_SERVICE;
    mouseDragState dragState = PanMode;
    int32_t mapKind = 0;
    QHash<QString, QList<VtLineItem*>> rxLines;
    QHash<QString, VtMapItem*> rxItems;
    // Actions of the overlapping-items menu while it is open; deleted when it closes.
    QList<QAction*> overlapActions;
    QHash<const QGraphicsTextItem*, std::optional<QString>> labelTexts;
};

Q_DECLARE_METATYPE(ProjectionType)
