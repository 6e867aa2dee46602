#pragma once

#include <QString>
#include <functional>

// Asks whether the project at a path has a survey grid still at latitude 0 and longitude 0, which
// the switch to a local (UTM) map refuses. The maps cannot reach the project's grid store, so the
// project window installs the question when it opens a project; until then no project has such a grid.
class MapGridCheck {
public:
    using Check = std::function<bool(const QString& projectPath)>;

    static void setCheck(Check check);
    static bool hasGridAtOrigin(const QString& projectPath);
};
