#pragma once

#include <QString>

struct ProcmetaData;

// The texts that the HEAD sections of the EDI and PLT files take from a site's processing
// metadata. Safe on the export worker thread: the settings store is read there, the city list
// only when the GUI thread has already loaded it.
struct ResultHeaderFields {
    QString siteName;
    QString company;  // of the Ex channel's recording
    QString fileBy;   // setting "ExportProcessSitesDlg/Export_FileBy"
    QString acqDate;  // start of the processed span, UTC, "MM/dd/yy"
    QString fileDate; // today, "MM/dd/yy"
    QString country;  // nearest city's country code; empty without a loaded city list
    QString latitude; // colon form, empty when the location is not valid
    QString longitude;
    QString elevation;

    static ResultHeaderFields from(const ProcmetaData& metadata);
};
