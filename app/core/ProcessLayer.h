#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/MTProcessingParams.h"
#include "vtlib/engine/MatrixMT.h"

#include <QObject>

#include <atomic>
#include <map>
#include <memory>

class MTProcessing;
class SystemResponse;

// Adapter between one processing job and the processing library: the run's parameters, its
// channels and their system response, and, once started, the library's MT processing driver.
// startProcessing runs on the processing thread; stop and the result requests come from the GUI.
class ProcessLayer : public QObject {
    Q_OBJECT

public:
    explicit ProcessLayer(MTProcessingParams params, QObject* parent = nullptr);
    ~ProcessLayer() override;

    // Builds the driver and runs the whole processing; returns when it has finished or stopped.
    virtual bool startProcessing() = 0;
    // Asks a running driver to stop at its next check; nothing without a driver.
    virtual void stop();

    void addChannel(ProcessingComponents const& component, ChanParams params);
    void setupChannels();
    void setupSystemResponse();
    virtual bool runRobustTemplates();

    bool hasRobustTemplates() const { return !m_params.robustTemplates.empty(); }
    const MTProcessingParams& params() const { return m_params; }
    const std::map<ProcessingComponents, ChanParams>& channels() const { return m_channels; }

    // The driver once it runs; null before. Safe to read from the GUI thread.
    MTProcessing* driver() const { return m_driver.load(); }
    // Seconds of data the driver has processed; 0 without a driver.
    unsigned secondsProcessed() const;
    // Current results: the driver's, or the empty maps while there is none.
    std::map<double, CrossPowerAvgOut> procOutput();
    std::map<double, MatrixMT> avgCrossPowersWithoutRobust();
    // Per frequency, the overlap inflation of the run's estimators; empty before the run starts.
    std::map<double, double> overlapInflations() const;

    unsigned startTime = 0;
    unsigned stopTime = 0;

protected:
    // Takes the driver, gives it the channels and runs it to its end.
    bool runDriver(std::unique_ptr<MTProcessing> driver);
    // The system response made by setupSystemResponse, handed over to the driver that owns it.
    SystemResponse* takeSystemResponse();

    MTProcessingParams m_params;
    std::map<ProcessingComponents, ChanParams> m_channels;

private:
    std::unique_ptr<SystemResponse> m_systemResponse;
    std::unique_ptr<MTProcessing> m_ownedDriver;
    std::atomic<MTProcessing*> m_driver{nullptr};
    std::atomic<bool> m_stopRequested{false};
};
