/*
 * Keeps one process-wide bridge in a function-local static: install replaces it, and instance
 * returns it, null until installed.
 */
#include "maps/MapModelBridge.h"

namespace {
std::shared_ptr<const MapModelBridge>& installed() {
    static std::shared_ptr<const MapModelBridge> bridge;
    return bridge;
}
} // namespace

MapModelBridge::~MapModelBridge() = default;

void MapModelBridge::install(std::shared_ptr<const MapModelBridge> bridge) { installed() = std::move(bridge); }

const MapModelBridge* MapModelBridge::instance() { return installed().get(); }
