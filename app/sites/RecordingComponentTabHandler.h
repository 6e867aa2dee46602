#pragma once

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/UniversalCalibrationType.h"

#include <QList>
#include <QSharedPointer>
#include <QTabWidget>

class ProcessSite;

// The tabs of the metadata viewer: which component groups a site shows and one tab for each.
class RecordingComponentTabHandler : public QTabWidget {
    Q_OBJECT
public:
    explicit RecordingComponentTabHandler(QWidget* parent = nullptr);

    void constructTabs(QSharedPointer<ProcessSite> site);
    void makeTab(const QString& title, QSharedPointer<ProcessSite> site, ChannelType type,
                 const QList<ProcessingComponents>& components);

signals:
    void viewCalibrationRequest(int serial, UniversalCalibrationType calType);
};
