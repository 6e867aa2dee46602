#pragma once

#include <QString>

struct ProcParams;

// What the layout dialog needs of the project window that hosts it as its recording-library
// pane. The project window implements it; in the field there is none.
class FieldQcProjectWindow {
public:
    virtual ~FieldQcProjectWindow() = default;

    virtual QString projectPath() const = 0;
    // Recordings selected on the project's map and timeline.
    virtual int numSelectedRecordings() const = 0;
    // Hands MT parameters to the processing queue dialog; false when the project has none.
    virtual bool startProcess(const ProcParams& params) = 0;
    // Queues PNT parameters; false when the project has no queue.
    virtual bool startProcessing(const ProcParams& params) = 0;
    virtual void setCurrentTab(int tab) = 0;
};
