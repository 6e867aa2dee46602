#pragma once

#include <QString>

// What the checks before saving found: nothing (empty message), warnings the user may accept,
// or errors that block saving.
struct ConfigCheckResult {
    bool hasErrors = false;
    QString message;
};
