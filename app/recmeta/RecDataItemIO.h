#pragma once

#include "recmeta/RecDataIO.h"

#include <QtGlobal>

// The recording-level reader and writer of a recording's metadata for the recording
// library.
class RecDataItemIO : public RecDataIO {
public:
    RecDataItemIO(const QString& path, bool readOnly);
    // A document stored in processing metadata; `legacy` marks an older format, which is
    // taken as it is (not upgraded).
    RecDataItemIO(const QJsonObject& json, bool legacy);

    // Serial, "_" and the UTC start as "yyyy-MM-dd-HHmmss": the name the receiver gives the
    // recording's folder.
    static QString generateUniqueID(const QString& serial, quint32 startSeconds);

    bool isLegacy() const { return m_legacy; }

protected:
    RecDataItemIO() = default;

    bool m_legacy = false;
};
