#pragma once

#include "vtlib/base/UniversalCalibrationType.h"

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

class CSAMTProcessSite;
class CalibrationModel;
class Ui_CSAMTSiteInfo;

// The read-only "Metadata Viewer" of one CSAMT site: its recording, electric channel, H source,
// transmitter schedule and processing metadata, with viewers of the matching calibrations and
// of the schedule. Keeps no pointer to the site once filled.
class CSAMTSiteInfo : public QDialog {
    Q_OBJECT
public:
    CSAMTSiteInfo(QSharedPointer<CSAMTProcessSite> site, QWidget* parent = nullptr);
    ~CSAMTSiteInfo() override;

    // Fills every field and wires the buttons; called once, by the constructor.
    void setCSAMTProcessSite(QSharedPointer<CSAMTProcessSite> site);
    // The smallest ratio of consecutive frequencies; the largest double with fewer than two.
    static double calculateFreqDensity(const QList<double>& frequencies);
    // The commercial name of a receiver-type row, or "Unknown (n)" outside the table.
    static QString receiverTypeName(qlonglong type);
    // The first name in which the serial stands as a whole number (no digit beside it).
    static QString findSensorCalFile(const QStringList& names, int serial);

public slots:
    void viewCalibration(int serial, UniversalCalibrationType type);

private:
    Ui_CSAMTSiteInfo* ui = nullptr;
    CalibrationModel* m_calModel = nullptr;
    QStringList m_scalFiles;
};
