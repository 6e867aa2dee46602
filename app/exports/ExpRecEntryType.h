#pragma once

// The format that the recording export dialog preselects (shared by the dialog and its openers).
enum ExpRecEntryType : int {
    ExpRecKml = 0,
    ExpRecTsJson = 1,
    ExpRecFdField = 2,
    ExpRecMetaCsv = 3,
};
