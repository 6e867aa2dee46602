#pragma once

// Result of saving a recording's metadata.
enum SaveJsonCode : int {
    SAVE_JSON_SUCCESS = 0,
    SAVE_JSON_RECORDING_NOT_FOUND = 1,
    SAVE_JSON_READ_ONLY = 2,
    SAVE_JSON_WRITE_ERROR = 3,
    SAVE_JSON_INVALID_INDEX = 4,
};
