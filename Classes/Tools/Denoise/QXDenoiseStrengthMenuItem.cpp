/*
 * Loads the pictures of a strength menu entry when it is built and picks which one to draw from
 * the entry's on state and the highlight.
 */
#include "Classes/Tools/Denoise/QXDenoiseStrengthMenuItem.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"

namespace {

QPixmap pictureNamed(const QString& name)
{
    const QString path = QXBundle::appBundle().pathForResource(name, QStringLiteral("svg"), QStringLiteral("DenoiseStrength"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

} // namespace

// The base class is built before m_preset, so the name is read while the parameter still holds the
// preset; after the move, the body must use m_preset.
QXDenoiseStrengthMenuItem::QXDenoiseStrengthMenuItem(
    std::shared_ptr<const QXDenoisePreset> preset, Action action)
    : QXASuperMenuItem(preset ? QXSLocalization::localizedStringForKey(preset->name()) : QString(), QPixmap(),
        std::move(action))
    , m_preset(std::move(preset))
{
    if (!m_preset)
        return;
    // The unlocalised name is used, so the picture files are found in any language.
    const QString base = m_preset->name().toLower();
    setImage(pictureNamed(base));
    m_highlightImage = pictureNamed(base + QStringLiteral("_hover"));
    m_onStateImage = pictureNamed(base + QStringLiteral("_on"));
}

QPixmap QXDenoiseStrengthMenuItem::imageForState(bool highlighted) const
{
    // The on picture wins over the hover one; a missing picture falls through to the plain image.
    if (state() == OnState && !m_onStateImage.isNull())
        return m_onStateImage;
    if (highlighted && !m_highlightImage.isNull())
        return m_highlightImage;
    return image();
}
