#pragma once

#include "common/ProcParams.h"

#include <QString>

class QWidget;

// What the two processing queues share: the process id that names a run everywhere, the run's
// folder inside the project's processed sites, the dipole check before a run and the copy of the
// channels' calibration files into the run's folder.
class ProcessSiteFolder {
public:
    // A fresh braced lower-case id (38 characters).
    static QString newProcessId();
    // The folder of run `id` inside "_process_sites" of the project.
    static QString sitePath(const QString& projectPath, const QString& id);
    // Creates "_process_sites" when missing and then the run's folder; the folder's path, or an
    // empty string when it exists already or cannot be made.
    static QString create(const QString& projectPath, const QString& id);
    // Copies every channel's sensor and receiver calibration file, in component order, into
    // `folder`; a file already there (shared by two channels) is left alone.
    static void copyCalibrationFiles(const ProcParams& params, const QString& folder);
    // The critical "Dipole length invalid" box, through the presenter.
    static void showDipoleError(QWidget* parent);
    // The warning "Error" box of a folder that could not be made, through the presenter.
    static void showFolderError(QWidget* parent, const QString& path);
};
