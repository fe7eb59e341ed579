/*
 * Reads the crop mode from the filter's effect on each call and announces a new vignette centre
 * with that effect as sender.
 */
#include "QXVignetteSettings.h"

#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

qint64 QXVignetteSettings::cropMode() const
{
    const auto effect = this->effect();
    const auto parameter = effect ? effect->parameterWithIdentifier(QStringLiteral("CropMode")) : nullptr;
    return parameter ? qint64(parameter->value()) : kNoCropMode;
}

void QXVignetteSettings::setOffset(const QPointF& offset)
{
    // Stored before the post, so observers can read the new centre; an unchanged one posts too.
    m_offset = offset;
    const auto effect = this->effect();
    QXNotificationCenter::defaultCenter().post(kQXVignetteOffsetNotification, effect.get());
}
