#pragma once

#include "core/VtCopyK712Thread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

// Recording folders for the copy tests: plain files whose bytes are known, and the checksums of
// everything under a folder.
namespace copytest {

const QString kRecording = "10128_2020-09-13-122640";

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QByteArray contentFor(const QString& tag, int size = 64) {
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += tag.toUtf8() + ';';
    return bytes.left(size);
}

// A recording folder: "recmeta.json", "orvanta_recmeta.json" and "config.json", and per channel
// folder `files` time-series files of each extension, named by their start second.
inline QString makeRecording(const QString& parent, int files, const QStringList& channels = {"0", "2"},
                             const QStringList& extensions = {".td_24k", ".td_150"},
                             const QString& name = kRecording, const QString& salt = "src") {
    const QString root = parent + "/" + name;
    for (const char* top : {"recmeta.json", "orvanta_recmeta.json", "config.json"})
        writeFile(root + "/" + top, contentFor(salt + top, 40));
    for (const QString& channel : channels)
        for (const QString& ext : extensions)
            for (int i = 0; i < files; ++i) {
                const QString base = QString("10128_%1_%2").arg(1600000000 + i * 360).arg(channel);
                writeFile(root + "/" + channel + "/" + base + ext, contentFor(salt + base + ext, 48 + i % 5));
            }
    return root;
}

// Relative path -> MD5 of every file under `root`, hidden ones included.
inline QMap<QString, QByteArray> checksums(const QString& root) {
    QMap<QString, QByteArray> sums;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        sums.insert(QDir(root).relativeFilePath(path),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
    }
    return sums;
}

// Empty when both folders hold the same files with the same bytes; otherwise what differs.
inline std::string sumsDiffer(const QMap<QString, QByteArray>& got, const QMap<QString, QByteArray>& want) {
    QStringList lines;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        if (!got.contains(it.key()))
            lines << "missing " + it.key();
        else if (got.value(it.key()) != it.value())
            lines << "changed " + it.key();
    }
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        if (!want.contains(it.key()))
            lines << "extra " + it.key();
    return lines.join("; ").toStdString();
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

inline VtCopyK712Thread* makeCopy(const QString& source, const QString& project) {
    return new VtCopyK712Thread(source, project, source, VT_THREAD_RECORDING_COPY,
                                {"*.bin", "*.td*", "*.stacked"});
}

// Runs the copy to its end on its own thread; true when it ended in time.
inline bool runToEnd(VtCopyK712Thread* copy, int timeoutMs = 20000) {
    QSignalSpy ended(copy, qOverload<QString>(&VtThread::finished));
    copy->start();
    const bool ok = ended.wait(timeoutMs) || !ended.isEmpty();
    copy->wait(timeoutMs);
    QCoreApplication::processEvents();
    return ok;
}

} // namespace copytest
