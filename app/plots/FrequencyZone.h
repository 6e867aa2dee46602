#pragma once

// Quality of a zone of the frequency band bar.
enum AreaType { AreaGood = 0, AreaWarn = 1, AreaBad = 2, AreaUnavailable = 3 };

// Kind of a zone; only the sensor band is drawn, other kinds only widen the bar's range.
enum Zone { ZoneSensor = 1 };

// One zone of the frequency band bar, in Hz.
struct FrequencyZone {
    AreaType area = AreaGood;
    double from = 0.0;
    double to = 0.0;
    Zone zone = ZoneSensor;
};
