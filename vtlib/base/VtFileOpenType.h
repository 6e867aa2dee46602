#pragma once

// Binary or text file; any value other than binary opens in text mode.
enum VtFileOpenType : int {
    VT_FILE_BINARY = 0,
    VT_FILE_TEXT = 1,
};
