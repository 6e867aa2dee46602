/*
 * Checks that a real decimation scheme was given, prepares the system response, and runs the
 * decimated processing driver over the layer's time span.
 */
#include "core/MTK712DecimatedProcessLayer.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"

MTK712DecimatedProcessLayer::MTK712DecimatedProcessLayer(decimationScheme scheme, MTProcessingParams params,
                                                         QObject* parent)
    : ProcessLayer(std::move(params), parent), m_scheme(scheme) {}

bool MTK712DecimatedProcessLayer::startProcessing() {
    // Scheme 0 is refused before any system-response setup is done.
    if (m_scheme.scheme == 0)
        throw VtException(
            "Wrong process setup! Not a decimated scheme being passed in Decimated Process Layer.",
            "processing/MTK712DecimatedProcessLayer:12", VT_INVALID_PARAMETER);
    // Must come before takeSystemResponse, which hands over the response prepared here.
    setupSystemResponse();
    // The driver owns the system response from here on.
    return runDriver(std::make_unique<MTK712DecimatedProcessing>(startTime, stopTime, m_params,
                                                                 takeSystemResponse(), m_scheme));
}
