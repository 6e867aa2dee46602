#pragma once

// Formats of an export of processed CSAMT sites; the dialog returns it, the CSAMT writer takes it.
enum CSAMTSiteExportType : int {
    SiteDataCSVExport = 0,  // one CSV of every site and workbench with its metadata and results
    FieldDataCSVExport = 1  // one field CSV per recording behind the sites
};
