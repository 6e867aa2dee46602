#pragma once

#include "plots/ProcessOutput.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <QString>
#include <QStringList>

#include <map>

// The MT result of one workbench, or of a run still in progress: the final averaged cross-power
// of every frequency (kept in a result handler, which is also the plot cache on disk) and the
// plot series computed from them, one element per frequency in ascending order. A plain value:
// it knows no site and no widget, so the plots and the sites share it.
class MTProcessOutput : public ProcessOutput {
public:
    // Stores the record (insert or overwrite) and rewrites its frequency's element of the series;
    // a frequency not yet in the series is stored only (warning).
    void setAvgMatrix(double frequency, const CrossPowerAvgOut& average);
    // Rebuilds the series from the records, ascending frequency.
    void setAvgMatrices(const std::map<double, CrossPowerAvgOut>& averages);
    void update(double frequency, const MTOutParams& params);
    void update(int index, const MTOutParams& params);
    void setDisplayData(const std::map<double, MTOutParams>& results);
    // Loads a plot cache; false when the handler refuses it (series unchanged). A file that
    // cannot be opened throws the handler's VtException.
    bool load(const QString& path);
    void syncPlotData();
    bool save(const QString& path);

    // The frequencies, highest first and named as the exports name them, whose records form an
    // impedance but no error for it (impedanceWithoutError): the EDI and PLT files leave them out,
    // the page and the editor draw them without error bars; each names them.
    QStringList withoutErrors() const;
    // "<frequencies> Hz, whose impedances rest on too few windows to give an error"; empty
    // without frequencies.
    static QString withoutErrorsText(const QStringList& frequencies);
    // The lines of a plot's subtitle that name them; empty without frequencies.
    static QString withoutErrorBarsLine(const QStringList& frequencies);
    // A frequency as the notes of the files and pages name it.
    static QString frequencyName(double frequency);

    MTResultFileHandler resultHandler;
    std::map<double, CrossPowerAvgOut> secondaryAverages;
    bool firstFlag = true;
    bool secondFlag = false;
};
