#pragma once

#include <QString>

struct ResultHeaderFields;

// The HEAD section shared by the PLT writers (combined and uncombined).
class PLTHeader {
public:
    PLTHeader() = delete;

    static QString write(const ResultHeaderFields& fields);
};
