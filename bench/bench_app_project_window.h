#pragma once

// What the benchmarks that open project windows share: an offscreen application under settings
// of its own that sends nothing through a proxy, and a project over a folder of written data.

#include "windows/Project.h"

#include <QApplication>
#include <QNetworkProxy>
#include <QUuid>

#include <memory>

namespace projectbench {

inline std::unique_ptr<QApplication> application(int& argc, char** argv, const char* name) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName("OrvantaBench");
    QCoreApplication::setApplicationName(name);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    return app;
}

inline Project project(const QString& path) {
    Project project;
    project.name = "BenchProject";
    project.path = path;
    project.identifier = QUuid::createUuid().toString();
    return project;
}

} // namespace projectbench
