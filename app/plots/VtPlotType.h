#pragma once

// Kind of the panels of a multi-panel plot; it chooses the text of the hover read-out.
enum VtPlotType {
    PlotTypeTime = 0,            // x: seconds since 1970 (UTC)
    PlotTypeSpectrum = 1,        // x: frequency
    PlotTypeStackedWaveform = 4, // plain x and y
    PlotTypeDecay = 5            // plain x and y
};

// Target of a multi-panel export.
enum Print_Type { PrintPrinter = 0, PrintPdf = 1, PrintPng = 2 };
