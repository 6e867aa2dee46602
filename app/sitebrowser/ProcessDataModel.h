#pragma once

#include "filters/ProcessSiteSource.h"
#include "sitebrowser/ProcessDataNode.h"
#include "sites/SiteFingerprint.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QtDebug>

class MTProcessSite;
class StackedProcessSite;

// Every processed site of a project (MT, CSAMT, TDEM, JEX) with its workbenches, as a
// two-level tree; workbench rows follow the sites' own workbench lists.
class ProcessDataModel : public QAbstractItemModel, public ProcessSiteSource {
    Q_OBJECT
public:
    explicit ProcessDataModel(QObject* parent = nullptr);
    ~ProcessDataModel() override;

    void insertSites(const QList<QSharedPointer<MTProcessSite>>& sites);
    // CSAMT, TDEM and JEX sites, each by its own kind.
    void insertSites(const QList<QSharedPointer<StackedProcessSite>>& sites);

    QModelIndex indexOfSite(const QString& siteId) const;
    QModelIndex indexOfWorkbench(const SiteFingerprint& fingerprint) const;
    // The sites of one kind in tree order; PNT sites are never held here.
    template <class T>
    QList<QSharedPointer<T>> getSites(PSiteType kind) const;
    // The names and ids of the sites of one kind, for the filter toolbar.
    QList<Site> getSites(PSiteType kind) const override;
    // The keys of all site rows.
    QStringList siteIds() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Removing MT site rows removes those sites' folders from the project.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    ProcessDataNode* nodeOf(const QModelIndex& index) const;

public slots:
    // Both leave the model unchanged when the site, or the workbench to remove, is not in the tree.
    void addWorkbench(SiteFingerprint fingerprint);
    void removeWorkbench(SiteFingerprint fingerprint);

private:
    static int nodeTypeOfKind(PSiteType kind);
    ProcessDataNode* siteNode(const QString& siteId) const;
    void connectWorkbenchSignals(ProcessDataNode* node);

    ProcessDataNode* m_root;
    // The connections of each site row to its site's workbench list, dropped with the row.
    QHash<const ProcessDataNode*, QList<QMetaObject::Connection>> m_connections;
};

template <class T>
QList<QSharedPointer<T>> ProcessDataModel::getSites(PSiteType kind) const {
    QList<QSharedPointer<T>> sites;
    if (kind == PSITE_PNT) {
        qWarning() << "PNT site not supported by ProcessDataModel:getSites";
        return sites;
    }
    const int type = nodeTypeOfKind(kind);
    for (int i = 0; i < m_root->childCount(); ++i) {
        ProcessDataNode* node = m_root->child(i);
        if (node->type() != type)
            continue;
        if (QSharedPointer<T> site = qSharedPointerDynamicCast<T>(node->getSite()))
            sites.append(site);
    }
    return sites;
}
