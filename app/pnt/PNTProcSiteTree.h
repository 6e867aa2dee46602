#pragma once

#include "common/ItemStatus.h"

#include <QMap>
#include <QSharedPointer>
#include <QTreeWidget>

class PNTProcessSite;
class PNTSiteTreeItem;

// The flat list of processed noise-test sites of the PNT tab. It turns the user's actions into
// signals that carry the site id; the tab does the work.
class PNTProcSiteTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PNTProcSiteTree(QWidget* parent = nullptr);

    void addSite(const QSharedPointer<PNTProcessSite>& site, bool isExisting);
    QString getSelectedSite() const;
    int getSiteProgress(const QString& uuid) const;
    int getSelectedSiteProgress() const;
    void deleteSite(const QString& uuid);
    void setSiteStatus(const QString& uuid, ItemStatus status);
    void setSiteName(const QString& uuid, const QString& name);
    PNTSiteTreeItem* entry(const QString& uuid) const { return m_entries.value(uuid); }

    // The menu's actions for an entry of that progress, parented to `menu`; also what the
    // context menu shows.
    void fillMenu(QMenu* menu, const QString& uuid, int progress);

signals:
    void itemSelectionRequested(QString uuid);
    void itemDeleteRequested(QString uuid);
    void itemCancelProcessRequested(QString uuid);
    void itemViewSiteInfoRequested(QString uuid);
    void itemSaveCSVRequested();

public slots:
    void setSiteSelected(QString uuid, bool blockSignals = true);
    void setNoSelection();
    void progressUpdated(QString uuid, int progress);
    void notifySelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void customContextMenu(QPoint pos);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Every column as wide as its header and its entries.
    void fitColumns();

    QMap<QString, PNTSiteTreeItem*> m_entries;
    bool m_fittedOnShow = false;
};
