#pragma once

#include <QString>

#include <functional>

// Names unique within a list: the trimmed name, or the trimmed name followed by " (n)" with the
// first n from 1 on that is not taken. The suffix always goes on the trimmed name.
class UniqueName {
public:
    static QString make(const QString& name, const std::function<bool(const QString&)>& taken);
};
