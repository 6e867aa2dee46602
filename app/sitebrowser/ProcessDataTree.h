#pragma once

#include "sites/SiteFingerprint.h"

#include <QItemSelection>
#include <QList>
#include <QPointer>
#include <QTreeView>

#include <functional>

class ProcessDataModel;
class ProcessDataProxyModel;
class ProcessGroupModel;

// The site list of a processed-data tab: turns the row selection into workbench fingerprints,
// selects by fingerprint, and offers the context menu whose entries end as requests to the tab
// or as changes of the tab's site groups. The view changes no site itself.
class ProcessDataTree : public QTreeView {
    Q_OBJECT
public:
    enum RequestType { SetActiveWorkbench = 0, ViewMetadata, Export, Edit, Remove, ViewCoherence };
    // Asks for a new group's name; false when the user cancels.
    using GroupNamePrompt = std::function<bool(QWidget* parent, QString& name)>;

    explicit ProcessDataTree(QWidget* parent = nullptr);

    void initialize(ProcessGroupModel* groupModel, ProcessDataModel* dataModel, ProcessDataProxyModel* proxy);
    bool isSelected(const SiteFingerprint& fingerprint) const;
    void setSiteOpen(const QString& siteId, bool open);
    QList<SiteFingerprint> getAvailableWbFingerprintsList(const QString& siteId) const;
    void requestHandler(RequestType request);
    bool hasSameDataSelected() const { return m_sameData; }
    // The fingerprint a proxy row stands for.
    SiteFingerprint fingerprintOf(const QModelIndex& proxyIndex) const;
    // Builds the context menu of a row (null for no row); the caller owns it.
    QMenu* buildContextMenu(const QModelIndex& proxyIndex);
    // Selects one site's row, the preferred site when the tree shows it, else the first site in
    // the tree's order, without telling the tab (as setSiteSelected does); the row's fingerprint,
    // empty when the tree shows no site.
    SiteFingerprint selectFirstSite(const QString& preferredSiteId = QString());

    static void setGroupNamePrompt(GroupNamePrompt prompt);

public slots:
    void resizeColumnsToContents();
    void setSiteSelected(SiteFingerprint fingerprint, bool select);
    void setWorkbenchSelected(SiteFingerprint fingerprint, bool select);
    bool containsSelected(SiteFingerprint fingerprint) const;
    void setNoSelection();
    void selectAllSites(bool select);
    void siteDataChanged(QString siteUUID);
    void setFilter(QVariant filter);
    void customContextMenuRequested(QPoint pos);
    void menuExport();
    void menuEdit();
    void menuRemoveItem();

protected slots:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

signals:
    void sitesSelectionChanged(QList<SiteFingerprint> selected, QList<SiteFingerprint> deselected);
    void validSelection(bool enable);
    void newActiveWbRequested(SiteFingerprint fingerprint);
    void viewMetadataRequested(QString uuid);
    void exportSelected(SiteFingerprint fingerprint);
    void editRequested(SiteFingerprint fingerprint);
    void itemDeleteRequested(SiteFingerprint fingerprint);
    void viewCoherenceRequested(SiteFingerprint fingerprint);
    void viewRecordingRequested(QString recID);

private:
    QList<SiteFingerprint> fingerprintsOf(const QModelIndexList& indexes) const;
    QList<SiteFingerprint> selectedFingerprints() const;
    void reportSelection(const QList<SiteFingerprint>& selected, const QList<SiteFingerprint>& deselected);
    void guardCleared();
    QModelIndex sourceSiteRow(const QModelIndex& sourceIndex) const;
    void addToGroup(int groupRow, const QString& siteId);
    void addToNewGroup(const QString& siteId);

    QPointer<ProcessGroupModel> m_groups;
    ProcessDataModel* m_data = nullptr;
    ProcessDataProxyModel* m_proxy = nullptr;
    bool m_sameData = false;
    bool m_guard = false;
    // The selection last told to the tab, to report what changed while the guard was set.
    QList<SiteFingerprint> m_reported;
};
