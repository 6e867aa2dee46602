/*
 * Keeps a job's channels and system response, and owns the MT processing driver once a subclass
 * hands it to runDriver. The driver is also published through an atomic pointer, so stop, progress
 * and result calls from the GUI thread can read it while the processing thread runs it. Until it
 * is published, those calls answer with zero or empty maps.
 */
#include "core/ProcessLayer.h"

#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/MTProcessing.h"

ProcessLayer::ProcessLayer(MTProcessingParams params, QObject* parent)
    : QObject(parent), m_params(std::move(params)) {}

ProcessLayer::~ProcessLayer() = default;

void ProcessLayer::stop() {
    m_stopRequested = true;
    if (MTProcessing* d = m_driver.load())
        d->stopRequested = true;
}

void ProcessLayer::addChannel(ProcessingComponents const& component, ChanParams params) {
    // Empty channels are skipped, and a later component whose tsPath is already taken is dropped,
    // so the first component added keeps the channel.
    if (params.empty)
        return;
    // One physical channel is processed under one component only.
    for (const auto& entry : m_channels) {
        if (entry.second.tsPath == params.tsPath)
            return;
    }
    m_channels[component] = std::move(params);
}

void ProcessLayer::setupChannels() {
    MTProcessing* d = m_ownedDriver.get();
    if (!d)
        return;
    for (const auto& entry : m_channels) {
        // The driver gets a copy, so whatever it does with its argument leaves m_channels as
        // added.
        ChanParams copy = entry.second;
        d->setupChannel(entry.first, copy);
    }
}

void ProcessLayer::setupSystemResponse() {
    m_systemResponse = std::make_unique<SystemResponse>(m_channels, m_params.processType, false);
    std::map<ProcessingComponents, CalibrationLUT> filters;
    for (const auto& entry : m_channels) {
        const ChanParams& channel = entry.second;
        // Only electric channels with an external filter get a low-pass response, built from their
        // positive and negative resistances; when there is none, no calibration is applied.
        if (channel.channelType == CHANNEL_TYPE_ELECTRIC && channel.extFilter != EXT_FILTER_NONE)
            filters[entry.first] = SystemResponse::getExternalLPFResponse(
                channel.posResistance, channel.negResistance, channel.extFilter);
    }
    if (!filters.empty())
        m_systemResponse->applyCalsToChannels(filters);
}

SystemResponse* ProcessLayer::takeSystemResponse() {
    // Ownership passes to the caller; later calls return null until setupSystemResponse runs
    // again.
    return m_systemResponse.release();
}

bool ProcessLayer::runDriver(std::unique_ptr<MTProcessing> driver) {
    m_ownedDriver = std::move(driver);
    setupChannels();
    // Published only now, so the GUI never polls a driver that is still being set up.
    m_driver = m_ownedDriver.get();
    // A stop that came while the driver was being built still ends the run at once.
    if (m_stopRequested)
        m_ownedDriver->stopRequested = true;
    m_ownedDriver->process();
    return true;
}

bool ProcessLayer::runRobustTemplates() {
    MTProcessing* d = m_ownedDriver.get();
    // Without a driver there are no templates to run, and the call reports failure.
    return d ? d->runRobustTemplates() : false;
}

unsigned ProcessLayer::secondsProcessed() const {
    MTProcessing* d = m_driver.load();
    return d ? d->elapsedSeconds.load() : 0u;
}

std::map<double, CrossPowerAvgOut> ProcessLayer::procOutput() {
    MTProcessing* d = m_driver.load();
    return d ? d->getProcOutput() : std::map<double, CrossPowerAvgOut>();
}

std::map<double, double> ProcessLayer::overlapInflations() const {
    // The trees are complete once the driver runs; nothing changes them afterwards.
    const MTProcessing* d = m_driver.load();
    return d ? d->overlapInflations() : std::map<double, double>();
}

std::map<double, MatrixMT> ProcessLayer::avgCrossPowersWithoutRobust() {
    MTProcessing* d = m_driver.load();
    return d ? d->getAvgCrossPowersWithoutRobust() : std::map<double, MatrixMT>();
}
