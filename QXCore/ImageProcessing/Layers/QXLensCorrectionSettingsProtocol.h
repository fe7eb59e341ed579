#pragma once

// The lens-correction settings the application keeps for a layer. The image model only
// stores a reference and hands it on (a twin layer takes its leader's); the application
// defines what the settings hold.
class QXLensCorrectionSettingsProtocol {
public:
    virtual ~QXLensCorrectionSettingsProtocol() = default;
};
