#pragma once

#include "plots/DblGraphDataSources.h"
#include "plots/OutputMode.h"
#include "plots/ProcessOutput.h"
#include "vtlib/results/VuzuriZuduvEstResult.h"

#include <QMetaType>

#include <map>

// The scalar CSAMT result of one workbench, one element per transmitter frequency in ascending
// order, in the XY series of the MT layout: apparent resistivity, phase and the E/H power ratio as
// the impedance magnitude, with standard deviations; the mean E and H powers beside them.
class CSAMTProcessOutput : public ProcessOutput {
public:
    CSAMTProcessOutput() = default;

    // Replaces the whole content by one computation's per-stack estimates (Hz -> estimates).
    // A frequency that is not positive throws the library's VtException.
    void setVuzuriZuduvResults(const std::map<double, VuzuriZuduvEstResult>& results);

    // Amplitude and phase curves of resistivity (0) or impedance (1), phases first switched to
    // the unit. Any other mode gives null sources. The sources point into this output.
    DblGraphDataSources getGraph(OutputMode mode, PhaseUnit unit);
};
Q_DECLARE_METATYPE(CSAMTProcessOutput*)
