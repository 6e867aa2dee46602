#pragma once

// View mode of the channel data viewers and of the time-series plot area.
enum ChannelDataViewMode { ViewTimeSeries = 0, ViewSpectra = 1 };
