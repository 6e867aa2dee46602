#pragma once

#include "common/ItemStatus.h"
#include "maps/Map.h"
#include "maps/MapSiteInfo.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class QAbstractItemModel;
class QAbstractProxyModel;

// The map of a processed-data tab: one record per processed site of the tab's survey technique
// (and, on the CSAMT and TDEM tabs, per transmitter site of that survey), kept in step with the rows of the processed-data
// model, shown while the tab's filter proxy accepts the site, with the group entries of the item
// menu over the tab's site groups and drops of site archives on the MT tab (the others take no drops).
class ProcSiteMap : public Map {
    Q_OBJECT
public:
    // Columns and roles of the processed-data model.
    static constexpr int SITE_ID_COLUMN = 0;
    static constexpr int SITE_COLUMN = 18;
    static constexpr int NODE_TYPE_ROLE = Qt::UserRole + 1;
    static constexpr int JEX_SITE_NODE = 7;
    // Survey-technique bits.
    static constexpr unsigned int TECHNIQUE_MT = 1;
    static constexpr unsigned int TECHNIQUE_CSAMT = 2;
    static constexpr unsigned int TECHNIQUE_TDEM = 4;

    explicit ProcSiteMap(QWidget* parent = nullptr);

    // The tab's site groups (row 0 is the placeholder "None"); not owned.
    void setGroupModel(QAbstractItemModel* model) { groupModel = model; }
    QAbstractItemModel* getGroupModel() const { return groupModel; }
    // The tab's filter proxy over the processed-data model; neither is owned.
    void setDataProxyModel(QAbstractProxyModel* proxy);
    void setTechniqueFilter(unsigned int filter);
    unsigned int getTechniqueFilter() const { return techniqueFilter; }
    // A site of a map without a model (report pages), as the processed-data model holds it.
    void addSite(const QVariant& site);

    void populateItemPropertiesList();
    void populateItemPropertiesList(const QModelIndex& parent, int first, int last);
    static MapItemProperties populateItemProperties(const MapSiteInfo& site, bool visible);

    QStringList getSelectedItemsByID() const;

public slots:
    void rowsInserted(const QModelIndex& parent, int start, int last);
    void rowsRemoved(const QModelIndex& parent, int start, int last);
    void updateVisibility();
    void itemMetadataChanged(QString uuid, ItemStatus status, QString name, QString notes);
    void selectionChanged() override;
    void reconstructMap() override;

signals:
    void addCompressedSites(QStringList list);

protected:
    QList<VtMapItem*> createItem(QList<MapItemProperties>& records) override;
    void populateContextMenuGroupsDisplay(QMenu& menu) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takesArchives() const { return techniqueFilter & TECHNIQUE_MT; }

    QPointer<QAbstractItemModel> groupModel;
    QPointer<QAbstractItemModel> dataModel;
    QPointer<QAbstractProxyModel> dataProxyModel;
    QList<QMetaObject::Connection> modelConnections;
    unsigned int techniqueFilter = TECHNIQUE_MT;
};
