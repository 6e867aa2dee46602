#pragma once

// View mode of the multi-recording editor. Mode 2 also stands for the current channels of a
// transmitter-current (JEX) recording.
enum EditMode : int {
    EditRecordingInfo = 0,
    EditElectricChannels = 1,
    EditMagneticChannels = 2,
};
