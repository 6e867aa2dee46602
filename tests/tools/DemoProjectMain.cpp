// Writes a demo folder for a first start: "receiver-data" with synthetic recordings of every kind
// and their calibration files, and "project", an empty project listed among the known projects.
//
//     orvanta_demo [folder]      (default: "Orvanta Demo" in the home folder)

#include "DemoProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The program's own settings store, where it keeps the list of known projects.
    QCoreApplication::setOrganizationName("Veltrop Geophysics");
    QCoreApplication::setOrganizationDomain("veltrop-geophysics.example");
    QCoreApplication::setApplicationName("Orvanta");

    const QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && args[1].startsWith('-'))) {
        std::fprintf(stderr, "usage: orvanta_demo [folder]\n");
        return 2;
    }
    const QString folder = args.size() == 2 ? args[1] : QDir::homePath() + "/Orvanta Demo";
    QElapsedTimer timer;
    timer.start();
    Project project;
    QString error;
    if (!orvdemo::writeDemoFolder(folder, &project, &error)) {
        std::fprintf(stderr, "orvanta_demo: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Demo written in %.1f s to %s\n", timer.elapsed() / 1000.0,
                qPrintable(QDir::cleanPath(QDir(folder).absolutePath())));
    std::printf("  receiver-data: MT with its remote reference, CSAMT and TDEM with their transmitter "
                "recordings, a noise test of two sensors, calibration files\n");
    std::printf("  project: \"%s\", listed by Manage among the known projects\n", qPrintable(project.name));
    return 0;
}
