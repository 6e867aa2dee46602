#pragma once

// How a library file is opened. Any value outside the list opens for reading.
enum VtFileOpenMode : int {
    VT_FILE_READ = 0,
    VT_FILE_WRITE = 1,      // creates or truncates
    VT_FILE_APPEND = 2,     // creates or appends
    VT_FILE_READ_WRITE = 3, // the file must exist; not truncated
};
