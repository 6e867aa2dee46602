#pragma once

// The 26 entries of a saved processed-site filter, numbered 0 to 25 in file-key order.
enum class FilterColumns : int {
    FilterName = 0,              // "filter_name"
    Approved = 1,                // "approved"
    Unapproved = 2,              // "unapproved"
    Rejected = 3,                // "rejected"
    ElecRef = 4,                 // "elec_ref"
    MagRef = 5,                  // "mag_ref"
    RemoteRef = 6,               // "remote_ref"
    LocalRef = 7,                // "local_ref"
    TipperAvailable = 8,         // "tipper_available"
    TipperNotAvailable = 9,      // "tipper_not_available"
    ProcessDurationChecked = 10, // "process_duration_checked"
    DurationType = 11,           // "duration_type": 0 longer, 1 shorter, 2 exactly
    Duration = 12,               // "duration": whole hours
    ProcStartRange = 13,         // "proc_start_range"
    ProcStartRangeType = 14,     // "proc_start_range_type": 0 earlier, 1 later, 2 exactly
    ProcStartDate = 15,          // "proc_start_date"
    ProcEndRange = 16,           // "proc_end_range"
    ProcEndRangeType = 17,       // "proc_end_range_type"
    ProcEndDate = 18,            // "proc_end_date"
    StartRange = 19,             // "start_range"
    StartRangeType = 20,         // "start_range_type"
    StartDate = 21,              // "start_date"
    EndRangeChecked = 22,        // "end_range_checked"
    EndRangeType = 23,           // "end_range_type"
    EndDate = 24,                // "end_date"
    StatusFilterChecked = 25,    // "status_filter_checked"
    Count = 26,
};
