/*
 * Processing layer that runs the decimated driver using the decimation scheme given to its
 * constructor.
 */
#pragma once

#include "core/ProcessLayer.h"
#include "vtlib/recording/decimationScheme.h"

// Processing layer of recordings with decimated time-series files.
class MTK712DecimatedProcessLayer : public ProcessLayer {
    Q_OBJECT

public:
    MTK712DecimatedProcessLayer(decimationScheme scheme, MTProcessingParams params,
                                QObject* parent = nullptr);

    bool startProcessing() override;

private:
    decimationScheme m_scheme;
};
