#pragma once

#include <QVariant>

// The ordering of cell values against criterion evaluands: numbers by value whatever their
// types; equal variants equal; otherwise the right side is converted to the left side's type
// where possible (else the left to the right's), then dates and times compare chronologically
// and everything else by text without regard to case. Texts that differ only in case are
// unequal, and the left one counts as the greater. This keeps a criterion read back from the
// filters file (numbers as doubles, lists as variant lists) ordering like the one saved.
class VariantOrder {
public:
    // Negative, zero or positive as left is before, equal to or after right.
    static int compare(const QVariant& left, const QVariant& right);

private:
    static bool isNumeric(int type);
    static int compareNumbers(const QVariant& left, const QVariant& right);
};
