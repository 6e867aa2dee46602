#pragma once

// Kind of a row of the recording library tree.
enum SiteTreeItemTypes : int {
    RootItem = 0,
    RecordingItem = 1,
    ChannelItem = 2,
};
