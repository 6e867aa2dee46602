#pragma once

// Which data a filter toolbar narrows; chooses the search placeholder text.
enum ToolbarMode : int {
    RecordingMode = 0, // the recording library: "Station name"
    SiteMode = 1,      // processed sites: "Site name"
};
