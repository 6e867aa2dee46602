#pragma once

// What an export of processed MT sites produces; passed between the export manager, its dialog,
// the controller and the worker threads.
enum MTSiteExportType : int {
    ArchiveExport = 0,
    ArchiveImport = 1,
    EDIExport = 2,
    PLTExport = 3,
    ODFReport = 4,
    PDFReport = 5,
    CSVExport = 6,
    KMLExport = 7,
    PLTUncombinedExport = 8
};
