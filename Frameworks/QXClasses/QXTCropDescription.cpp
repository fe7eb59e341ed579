/*
 * Holds the crop as plain values and converts it to and from a dictionary whose keys the
 * constructor and cropDescriptionDictionary() share, so a change to one needs the same change in
 * the other. Geometry tests allow small tolerances, because rescaling with convertToImageSize()
 * leaves rounding errors. The crop rectangle is meaningful only relative to the stored image size,
 * which is why isIdentity() and convertToImageSize() both check that size first.
 */
#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <cmath>

namespace {

constexpr double kGeometryTolerance = 1e-6;
constexpr double kRotationTolerance = 1e-9;
constexpr double kProportionTolerance = 1e-4;

bool nearlyEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// A finite number from the dictionary, else the fallback.
double finiteNumber(const QVariantMap& dictionary, const QString& key, double fallback)
{
    const QVariant value = dictionary.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Conversion can succeed and still give NaN or infinity, so success alone isn't enough to
    // accept the number.
    return ok && std::isfinite(number) ? number : fallback;
}

bool isSpecialRatio(const QSizeF& ratio)
{
    return ratio == QXAspectRatioFreeform || ratio == QXAspectRatioOriginal
        || ratio == QXAspectRatioTransposed;
}

} // namespace

QXTCropDescription::QXTCropDescription(const QVariantMap& dictionary)
{
    m_cropRect = QRectF(finiteNumber(dictionary, CropRectXKey, 0), finiteNumber(dictionary, CropRectYKey, 0),
        finiteNumber(dictionary, CropRectWidthKey, 0), finiteNumber(dictionary, CropRectHeightKey, 0));
    m_rotation = finiteNumber(dictionary, RotationKey, 0);
    m_aspectRatio = QSizeF(
        finiteNumber(dictionary, AspectRatioWidthKey, 0), finiteNumber(dictionary, AspectRatioHeightKey, 0));
    m_imageSize = QSizeF(
        finiteNumber(dictionary, ImageSizeWidthKey, 0), finiteNumber(dictionary, ImageSizeHeightKey, 0));
    const double guides = finiteNumber(dictionary, GuidesTypeKey, 0);
    // The range is tested while the value is still a double, because converting a negative or too
    // large double to an integer is undefined. Fractions are cut off, so 1.9 becomes 1.
    m_guidesType = guides >= 0 && guides < 1e9 ? quint64(guides) : GuidesRuleOfThirds;
    m_isAdjustingRotation = dictionary.value(IsAdjustingRotationKey).toBool();
}

QXTCropDescription QXTCropDescription::descriptionForImageSize(const QSizeF& imageSize)
{
    QXTCropDescription description;
    description.m_imageSize = imageSize;
    description.m_cropRect = QRectF(QPointF(0, 0), imageSize);
    return description;
}

// The order of the tests matters: a rotation rules out identity even without a crop rectangle, and
// an empty rectangle means no crop whatever the image size. A real rectangle with an unknown image
// size can't be shown to cover the image, so it counts as a crop.
bool QXTCropDescription::isIdentity() const
{
    if (!nearlyEqual(m_rotation, 0, kRotationTolerance))
        return false;
    if (m_cropRect.width() <= 0 || m_cropRect.height() <= 0)
        return true;
    if (m_imageSize.width() <= 0 || m_imageSize.height() <= 0)
        return false;
    return nearlyEqual(m_cropRect.x(), 0, kGeometryTolerance)
        && nearlyEqual(m_cropRect.y(), 0, kGeometryTolerance)
        && nearlyEqual(m_cropRect.width(), m_imageSize.width(), kGeometryTolerance)
        && nearlyEqual(m_cropRect.height(), m_imageSize.height(), kGeometryTolerance);
}

QVariantMap QXTCropDescription::cropDescriptionDictionary() const
{
    return {
        { CropRectXKey, m_cropRect.x() },
        { CropRectYKey, m_cropRect.y() },
        { CropRectWidthKey, m_cropRect.width() },
        { CropRectHeightKey, m_cropRect.height() },
        { RotationKey, m_rotation },
        { AspectRatioWidthKey, m_aspectRatio.width() },
        { AspectRatioHeightKey, m_aspectRatio.height() },
        { ImageSizeWidthKey, m_imageSize.width() },
        { ImageSizeHeightKey, m_imageSize.height() },
        { GuidesTypeKey, qint64(m_guidesType) },
        { IsAdjustingRotationKey, m_isAdjustingRotation },
    };
}

QRectF QXTCropDescription::adjustCropRectForMinSize(const QSizeF& minSize) const
{
    QRectF rect = m_cropRect;
    if (rect.width() < minSize.width()) {
        const double grow = minSize.width() - rect.width();
        // setX() moves only the left edge and so changes the width as well; the width must be set
        // afterwards. With x 10, width 20 and a minimum of 50, grow is 30, x becomes -5 and the
        // width 50. The result isn't clamped to the image.
        rect.setX(rect.x() - grow / 2);
        rect.setWidth(minSize.width());
    }
    if (rect.height() < minSize.height()) {
        const double grow = minSize.height() - rect.height();
        rect.setY(rect.y() - grow / 2);
        rect.setHeight(minSize.height());
    }
    return rect;
}

void QXTCropDescription::convertToImageSize(const QSizeF& newImageSize)
{
    if (m_imageSize.width() > 0 && m_imageSize.height() > 0) {
        // Each axis has its own factor: going from 1000x500 to 2000x500, the rectangle (100, 50,
        // 400, 300) becomes (200, 50, 800, 300). Rotation and the kept proportion stay as they
        // are.
        const double sx = newImageSize.width() / m_imageSize.width();
        const double sy = newImageSize.height() / m_imageSize.height();
        m_cropRect = QRectF(
            m_cropRect.x() * sx, m_cropRect.y() * sy, m_cropRect.width() * sx, m_cropRect.height() * sy);
    }
    m_imageSize = newImageSize;
}

bool QXTCropDescription::cropRatio(const QSizeF& ratio, const QSizeF& isEqualToRatio)
{
    return cropRatio(ratio, isEqualToRatio, false);
}

bool QXTCropDescription::cropRatio(const QSizeF& ratio, const QSizeF& other, bool respectOrientation)
{
    if (isSpecialRatio(ratio) || isSpecialRatio(other))
        return ratio == other;
    // This keeps zero and negative sides away from the divisions below; such sizes match only when
    // equal as they stand.
    if (ratio.width() <= 0 || ratio.height() <= 0 || other.width() <= 0 || other.height() <= 0)
        return ratio == other;
    const double a = ratio.width() / ratio.height();
    const double b = other.width() / other.height();
    // The tolerance is relative to the larger quotient, so wide and narrow proportions are judged
    // alike. 3:2 against 2:3 gives 1.5 and 0.667, which differ, but 1 / b is 1.5 and matches when
    // orientation is ignored.
    auto same = [](double x, double y) { return std::fabs(x - y) <= kProportionTolerance * std::max(x, y); };
    if (same(a, b))
        return true;
    return !respectOrientation && same(a, 1 / b);
}

bool QXTCropDescription::operator==(const QXTCropDescription& other) const
{
    // Rotation is compared without the tolerance of isIdentity(): a turn of 1e-12 still passes as
    // identity there, yet is unequal to 0 here.
    return m_cropRect == other.m_cropRect && m_rotation == other.m_rotation
        && m_aspectRatio == other.m_aspectRatio && m_imageSize == other.m_imageSize
        && m_guidesType == other.m_guidesType && m_isAdjustingRotation == other.m_isAdjustingRotation;
}
