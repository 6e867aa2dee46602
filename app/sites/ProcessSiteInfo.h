#pragma once

#include <QDialog>
#include <QSharedPointer>

class ProcessSite;

// Read-only view of a processed site's metadata, run modally by the tabs.
class ProcessSiteInfo : public QDialog {
    Q_OBJECT
public:
    ProcessSiteInfo(QSharedPointer<ProcessSite> site, QWidget* parent = nullptr);
};
