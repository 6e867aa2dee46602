#pragma once

#include "filters/ModelFilterLayer.h"

// A layer over the recording tree: recording criteria test the recording row, channel criteria
// its channel rows (one passing channel suffices, each criterion judged on its own).
class RecordingFilterLayer : public ModelFilterLayer {
public:
    explicit RecordingFilterLayer(const QString& name);

    // index is column 0 of a recording row.
    bool filterAcceptsIndex(const QModelIndex& index) const override;

    // Shown like any other layer, never written to the filters file.
    bool placeholder = false;
};
Q_DECLARE_METATYPE(RecordingFilterLayer*)
