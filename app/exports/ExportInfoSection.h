#pragma once

// The information block written into EDI and PLT files; equal to the index of the export
// dialog's "INFO layout:" combo box.
enum ExportInfoSection : int { CompactInfo = 0, FullJsonInfo = 1, NoInfoSection = 2 };
