#pragma once

#include "common/ItemStatus.h"
#include "sites/MTProcessSite.h"
#include "sites/SiteFingerprint.h"

#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class DialogProcessSite;
class ProcSiteMap;
class ProcessDataModel;
class ProcessDataProxyModel;
class ProcessDataTree;
class ProcessFilterModel;
class ProcessGroupModel;
class ProcessSiteFilterToolbar;
class ProcessSiteLoader;
class ProcessSiteTabServices;
class QComboBox;
class QSplitter;
class QToolButton;
class SensorProxyModel;
class VtCustomDblPlot;

// The "Processed MT Data" tab: the site tree under its search, group and filter bar, the site
// panel, the processed-site map and the result plot with its chooser of the highlighted entry.
// The plotted entries (site workbenches) are the tab's selection; tree, map and plot follow one
// another. Editing, coherence and exports go through the services the project window installs.
class ProcessSiteTab : public QWidget {
    Q_OBJECT
public:
    struct SiteSummary {
        int count = 0;
        int withTipper = 0;
        int withoutTipper = 0;
    };

    ProcessSiteTab(SensorProxyModel* sensors, ProcessDataModel* model, ProcessSiteLoader* loader,
                   const QString& projectFolder, QWidget* parent = nullptr);
    ~ProcessSiteTab() override;

    // Not owned; without services the editor, coherence and export requests say they are not available.
    void setServices(ProcessSiteTabServices* services) { m_services = services; }

    QSharedPointer<MTProcessSite> getSite(QString id) const;
    QStringList getXPeditorsOpenList() const { return m_editors.keys(); }
    void exportSites(bool selectedOnly, int exportType) const;
    void forceCloseEditorWindows();
    void blockWidgetSignals(bool block);

    // Plot (result plots of the tab)
    void addSiteToPlot(QSharedPointer<MTProcessSite> site, unsigned int wbId, bool highlight, bool showDiagonal);
    void removeSiteFromPlot(SiteFingerprint fp);
    SiteFingerprint getFingerPrintFromGrpIdx(int groupIdx) const;
    SiteSummary getSiteSummary() const;
    void setTipperWarning();
    void updatePlotHeader(SiteFingerprint fp, bool setGeoMode);

    // Selection
    void refreshUI();
    void updateDialogProcessStatus();

    // Operations
    void updateWidgets(SiteFingerprint from, SiteFingerprint to);
    void removeWorkbench(QSharedPointer<MTProcessSite> site, SiteFingerprint fp, unsigned int newWb);

    // Views and state for the project window and the tests.
    const QMap<SiteFingerprint, int>& plottedEntries() const { return m_plotted; }
    ProcessDataTree* tree() const { return m_tree; }
    ProcSiteMap* map() const { return m_map; }
    VtCustomDblPlot* plot() const { return m_plot; }
    QComboBox* chooser() const { return m_chooser; }
    QToolButton* removeButton() const { return m_removeButton; }
    DialogProcessSite* sitePanel() const { return m_sitePanel; }
    ProcessDataProxyModel* proxyModel() const { return m_proxy; }
    ProcessSiteFilterToolbar* toolbar() const { return m_toolbar; }
    QWidget* editorWindow(const QString& siteId) const { return m_editors.value(siteId); }
    // The CSV name proposed for a plot title.
    static QString csvNameFor(const QString& title);

public slots:
    void sitesTreeSelectionChanged(const QList<SiteFingerprint>& selected, const QList<SiteFingerprint>& deselected);
    void mapSelectionChanged(const QList<QPersistentModelIndex>& items);
    void setSitesSelected(bool select);
    void clearSelection();
    void removeHighlightedSite();
    void setActiveWorkbench(SiteFingerprint fp);
    void itemDeleted(SiteFingerprint fp);
    void startEditing(SiteFingerprint fp);
    void xprEditorClosed(SiteFingerprint prevActiveFp, SiteFingerprint curActiveFp);
    void exportProcessSite(SiteFingerprint fp);
    void exportSelectedSites(int exType);
    void exportSelectedSites();
    void openMetaDataViewer(const QString& siteUUID);
    void openCoherenceViewer(SiteFingerprint fp);
    void itemStateChanged(SiteFingerprint fp, ItemStatus status, QString name, QString notes);
    void newGeoModeRequested();
    void saveToCsv();
    void plotDiagonalElements();
    void changeSearchBarText(const QVariant& value);
    void changeProcFilterData(const QVariant& value);
    void changeProcGroupData(const QVariant& value);
    void enableDialogProcessSite(bool enable);
    void saveSettings();

signals:
    void removeProcessQueueRow(QString uuid);
    void updateProcessQueueRowName(QString uuid, QString name);
    void disableSelectAllCheckBox(bool disable);
    void disableToolbarExportBtn(bool disable);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadSettings();
    void mapSignals();
    void chooserIndexChanged(int index);
    SiteFingerprint chooserFingerprint(int index) const;
    void emitSelectAllState();
    // The information box of a change of the plotted parameter, through the presenter.
    void showGeoModeInfo();
    void notAvailable(const QString& what);
    bool siteVisible(const QString& siteId) const;
    void sendExport(const QMap<QSharedPointer<MTProcessSite>, QList<unsigned>>& sites, int type) const;

    DialogProcessSite* m_sitePanel = nullptr;
    ProcSiteMap* m_map = nullptr;
    VtCustomDblPlot* m_plot = nullptr;
    QMap<QString, QPointer<QWidget>> m_editors;
    QSplitter* m_outerSplitter = nullptr;
    QSplitter* m_bottomSplitter = nullptr;
    QSplitter* m_topSplitter = nullptr;
    QString m_projectFolder;
    SensorProxyModel* m_sensors = nullptr;
    ProcessDataModel* m_model = nullptr;
    ProcessSiteLoader* m_loader = nullptr;
    ProcessDataProxyModel* m_proxy = nullptr;
    QMap<SiteFingerprint, int> m_plotted;
    ProcessFilterModel* m_filterModel = nullptr;
    ProcessGroupModel* m_groupModel = nullptr;
    ProcessDataTree* m_tree = nullptr;
    ProcessSiteFilterToolbar* m_toolbar = nullptr;
    QComboBox* m_chooser = nullptr;
    QToolButton* m_removeButton = nullptr;
    bool m_processTypeChanged = false;
    ProcessSiteTabServices* m_services = nullptr;
    bool m_tearingDown = false;
};
