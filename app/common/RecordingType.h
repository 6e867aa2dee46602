#pragma once

// Kind of a recording, as its metadata records it.
enum RecordingType : int {
    REC_TYPE_UNKNOWN = -1,
    REC_TYPE_MT = 0,
    REC_TYPE_CSAMT = 1,
    REC_TYPE_JEX = 2,
    REC_TYPE_TDEM = 3,
};
