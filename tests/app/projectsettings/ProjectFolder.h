#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

// A project folder of its own for one test, with the project marker.
class ProjectFolder {
public:
    ProjectFolder() { m_dir.writeText(".project", ""); }

    QString path() const { return QString::fromStdString(m_dir.path()); }
    QString file(const QString& name) const { return path() + "/" + name; }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }

    void writeSettings(const QByteArray& bytes) const { write("projectSettings.json", bytes); }
    QByteArray settings() const { return read("projectSettings.json"); }

private:
    orvtest::TempDir m_dir{"orv-project"};
};

// Permission tests mean nothing to root, who may write anywhere.
inline bool runningAsRoot() {
    return geteuid() == 0;
}
