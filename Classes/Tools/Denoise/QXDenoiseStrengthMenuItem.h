#pragma once

#include "Classes/Tools/Denoise/QXDenoisePreset.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenuItem.h"

#include <memory>

// One entry of the denoise strength menu: the preset's localised name and its three pictures,
// named by the lower-case name ("<name>", "<name>_hover", "<name>_on") in the resources.
class QXDenoiseStrengthMenuItem : public QXASuperMenuItem {
public:
    QXDenoiseStrengthMenuItem(std::shared_ptr<const QXDenoisePreset> preset, Action action);

    const std::shared_ptr<const QXDenoisePreset>& preset() const { return m_preset; }
    QPixmap imageForState(bool highlighted) const override;
    const QPixmap& highlightImage() const { return m_highlightImage; }
    const QPixmap& onStateImage() const { return m_onStateImage; }

private:
    std::shared_ptr<const QXDenoisePreset> m_preset;
    QPixmap m_highlightImage;
    QPixmap m_onStateImage;
};
