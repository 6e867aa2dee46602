/*
 * Prepares the system response and runs the KVRZNL6Processing driver over the layer's time span.
 * No decimation scheme is involved.
 */
#include "core/MTK712RawProcessingLayer.h"

#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/KVRZNL6Processing.h"

MTK712RawProcessingLayer::MTK712RawProcessingLayer(MTProcessingParams params, QObject* parent)
    : ProcessLayer(std::move(params), parent) {}

bool MTK712RawProcessingLayer::startProcessing() {
    // Must come before takeSystemResponse, which hands over the response prepared here.
    setupSystemResponse();
    // The driver owns the system response from here on.
    return runDriver(
        std::make_unique<KVRZNL6Processing>(startTime, stopTime, m_params, takeSystemResponse()));
}
