#pragma once

#include "core/ProcessLayer.h"

// Processing layer of raw recordings (".bin" files).
class MTK712RawProcessingLayer : public ProcessLayer {
    Q_OBJECT

public:
    explicit MTK712RawProcessingLayer(MTProcessingParams params, QObject* parent = nullptr);

    bool startProcessing() override;
};
