#pragma once

#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewModel.h"

#include <memory>

class QXAppStateService;
class QXBrushSettings;

// The model of a mask-mode Touch Bar panel: it follows the document's brush settings
// (held weakly, through the app state that owns them) and reloads its panel on every change.
class QXMaskTouchBarModel : public QXZevAbstractViewModel {
public:
    ~QXMaskTouchBarModel() override;

    QXBrushSettings* brushSettings() const;
    void setBrushSettings(const std::shared_ptr<QXAppStateService>& owner, QXBrushSettings* settings);
    // A change of the panel's own settings reloads it; any other object is ignored.
    void handleChangesWith(const QXBrushSettings& changed);

private:
    void stopObserving();

    std::weak_ptr<QXAppStateService> m_owner;
    QXBrushSettings* m_settings = nullptr;
    int m_token = 0;
};

// Brush mode (1): draw or erase, and the radius.
class QXBrushTouchBarModel : public QXMaskTouchBarModel {
public:
    // 0 draw, 1 erase; -1 without settings.
    int drawState() const;
    double brushRadius() const;
    void updateBrushRadius(double radius);
};

// Gradient mode (9).
class QXGradientTouchBarModel : public QXMaskTouchBarModel {
public:
    bool isShowMask() const;
};

// Radial mode (10).
class QXRadialTouchBarModel : public QXMaskTouchBarModel {
public:
    bool isShowMask() const;
};
