#pragma once

#include "common/ItemStatus.h"

#include <QSharedPointer>
#include <QTreeWidgetItem>

class PNTProcessSite;
class QProgressBar;

// One processed noise-test site in the site tree: name, status, times, calibration, duration and
// a progress bar while the site is processed.
class PNTSiteTreeItem : public QTreeWidgetItem {
public:
    enum Column { Name = 0, Status, Start, End, Processed, Cal, Duration, Progress, ColumnCount };

    explicit PNTSiteTreeItem(QTreeWidget* tree);

    void buildSiteEntry(const QSharedPointer<PNTProcessSite>& site, bool isExisting);
    void setStatus(ItemStatus status);
    void setName(const QString& name);
    void progressUpdated(int progress);

    QProgressBar* progressBar() const { return m_progressBar; }

private:
    QProgressBar* m_progressBar = nullptr;
    QTreeWidget* m_tree;
};
