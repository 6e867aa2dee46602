#pragma once

#include "sites/ProcessSite.h"

class StackedWorkbenchModel;

// A processed site of stacked data (CSAMT, TDEM or a transmitter-current JEX site), built in
// memory from the recording library; its kind is its PSiteType.
class StackedProcessSite : public ProcessSite {
    Q_OBJECT
public:
    using ProcessSite::ProcessSite;

    // Loads the stacked data when needed; the workbench model of a component (the CSAMT
    // electric channel, the TDEM channel, the JEX recording), null when there is none.
    virtual StackedWorkbenchModel* getMaskModel(ProcessingComponents component) = 0;
    // Prepares the site on first use; later calls change nothing.
    virtual void loadSite() = 0;
};
