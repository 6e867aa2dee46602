#pragma once

#include "filters/RecordingFilterLayer.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"

#include <QSplitter>

#include <memory>

// What the recording selectors share: a private view of the library that applies the library's
// filters and one layer of the selector's own, and a timeline above the map.
namespace SelectorViews {

// The library's recordings through its current filters and `own` (not owned); the view leaves
// the library's visibility column alone.
inline std::unique_ptr<RecordingProxyModel> privateView(RecordingProxyModel* library, RecordingFilterLayer* own) {
    auto view = std::make_unique<RecordingProxyModel>(nullptr);
    view->updateVisibility = false;
    view->setSourceModel(library->sourceModel());
    for (RecordingFilterLayer* layer : library->filterLayers)
        view->setFilter(layer);
    view->setFilter(own);
    return view;
}

// A timeline without settings group or calibrations, first in the splitter.
inline Timeline* insertTimeline(QSplitter* splitter) {
    auto* timeline = new Timeline(splitter, QString(), nullptr);
    timeline->setObjectName(QStringLiteral("timeline"));
    splitter->insertWidget(0, timeline);
    return timeline;
}

} // namespace SelectorViews
