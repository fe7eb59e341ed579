#pragma once

// Held by the app state for its document; the subsystem that owns it gives it its fields.
class QXImageOrientationModel {
public:
    virtual ~QXImageOrientationModel() = default;
};
