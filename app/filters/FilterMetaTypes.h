#pragma once

// Registers the filter and group records under their own meta-type names ("FilterCriterion",
// "QList<FilterCriterion>", "FilterDataType", "EvaluatorTypes", "FilterUseType",
// "ModelFilterLayer*", "RecordingFilterLayer*", "FilterData", "GroupData"), so they travel in
// QVariants and queued signals. Safe to call any number of times.
void registerFilterMetaTypes();
