#pragma once

// Formats of an export of processed TDEM sites; the dialog returns it, the TDEM exporter writes it.
enum TDEMSiteExportType : int {
    USFExport = 0 // Universal Sounding Format
};
