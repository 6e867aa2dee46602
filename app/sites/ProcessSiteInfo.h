#pragma once

#include "vtlib/base/UniversalCalibrationType.h"

#include <QDialog>
#include <QSharedPointer>

class CalibrationModel;
class ProcessSite;
namespace Ui {
class ProcessSiteInfo;
}

// The read-only "Metadata Viewer" of one processed site: its processing metadata, robust
// parameters, notes and the recordings of its components. The site must outlive the dialog (the
// component tabs show the site's own recording rows); the openers hold it while the dialog runs.
class ProcessSiteInfo : public QDialog {
    Q_OBJECT
public:
    ProcessSiteInfo(QSharedPointer<ProcessSite> site, QWidget* parent = nullptr);
    ~ProcessSiteInfo() override;

    // Fills every field and the component tabs; called once, by the constructor.
    void setProcessSite(QSharedPointer<ProcessSite> site);
    CalibrationModel* calibrationModel() const { return calModel; }

    // Lowest frequency with as many decimals as it needs (up to ten), highest with six digits.
    static QString frequencyRangeText(double lowest, double highest);

public slots:
    // Opens the calibration viewer on the site folder's calibration of that serial, read only.
    void viewCalibration(int serial, UniversalCalibrationType calType);

private:
    Ui::ProcessSiteInfo* ui;
    CalibrationModel* calModel = nullptr;
};
