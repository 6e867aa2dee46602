#pragma once

#include <QString>

class QCPAxis;

// Keeps a value axis's title within the axis's length: a smaller font first (down to 7 points),
// then its unit alone ("[V]"). Remembers the whole title, so the title comes back whole when the
// axis grows again; a title set on the axis since the last fit is taken as the new whole title.
class AxisTitleFit {
public:
    // Fits the title of `axis` to `room` pixels; true when the shown title or its font changed.
    bool fit(QCPAxis* axis, int room);

private:
    QString whole, unit, shown;
    double points = -1;
};
