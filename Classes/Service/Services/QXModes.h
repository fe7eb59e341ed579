#pragma once

#include <QList>

#include <cstdint>

// Interaction modes of a document.
enum QXMode : quint64 {
    QXModeUnknown = 0,
    QXModeBrush = 1,
    QXModeHand = 2,
    QXModeClone = 3,
    QXModeTransform = 4,
    QXModeErase = 5,
    QXModeDenoise = 6,
    QXModeCrop = 7,
    QXModeGradient = 9,
    QXModeRadial = 10,
    QXModeOnboarding = 99,
    QXModeLoad = 100,
    QXModeHDRMerge = 200,
    QXModeDocumentSwitch = 300,
    QXModeTransit = 500,
    QXModeVingette = 1001,
    QXModeBiColor = 1002,
    QXModeDodgeBurn = 1003,
    QXModeAdjGradient = 1005,
    QXModePipette = 1006,
    QXModeFilterLensCorrection = 1007,
    QXModeFilterTransform = 1008,
    QXModeSunLightRays = 1009,
};

// A list of modes from `count` 32-bit values, the one way every caller builds mode lists.
QList<quint64> modeArray(int count, const int32_t* modes);
