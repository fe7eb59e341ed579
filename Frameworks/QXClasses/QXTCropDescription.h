#pragma once

#include "Frameworks/QXClasses/QXAspectRatio.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

// The crop of a document: a rectangle in pixels of the uncropped image, turned
// by `rotation` radians about its centre, with the proportion the crop tool
// keeps and the guides it draws. A plain value: copies are independent and
// compare equal field by field.
class QXTCropDescription {
public:
    // Keys of the dictionary form (stored in history state files and hashed).
    static inline const QString CropRectXKey = QStringLiteral("CropRectX");
    static inline const QString CropRectYKey = QStringLiteral("CropRectY");
    static inline const QString CropRectWidthKey = QStringLiteral("CropRectWidth");
    static inline const QString CropRectHeightKey = QStringLiteral("CropRectHeight");
    static inline const QString RotationKey = QStringLiteral("Rotation");
    static inline const QString AspectRatioWidthKey = QStringLiteral("AspectRatioWidth");
    static inline const QString AspectRatioHeightKey = QStringLiteral("AspectRatioHeight");
    static inline const QString ImageSizeWidthKey = QStringLiteral("ImageSizeWidth");
    static inline const QString ImageSizeHeightKey = QStringLiteral("ImageSizeHeight");
    static inline const QString GuidesTypeKey = QStringLiteral("GuidesType");
    static inline const QString IsAdjustingRotationKey = QStringLiteral("IsAdjustingRotation");

    enum GuidesType : quint64 { GuidesRuleOfThirds = 0, GuidesGoldenRatio = 1 };

    // An empty crop rectangle, no rotation, free proportion, no image size.
    QXTCropDescription() = default;
    // Reads the dictionary form. Missing, mistyped or non-finite entries keep
    // their defaults, so a damaged dictionary never yields NaN geometry.
    explicit QXTCropDescription(const QVariantMap& dictionary);

    // The whole image, upright.
    static QXTCropDescription descriptionForImageSize(const QSizeF& imageSize);

    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF& rect) { m_cropRect = rect; }
    double rotation() const { return m_rotation; }
    void setRotation(double radians) { m_rotation = radians; }
    QSizeF aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(const QSizeF& ratio) { m_aspectRatio = ratio; }
    QSizeF imageSize() const { return m_imageSize; }
    void setImageSize(const QSizeF& size) { m_imageSize = size; }
    quint64 guidesType() const { return m_guidesType; }
    void setGuidesType(quint64 type) { m_guidesType = type; }
    bool isAdjustingRotation() const { return m_isAdjustingRotation; }
    void setIsAdjustingRotation(bool adjusting) { m_isAdjustingRotation = adjusting; }

    // The crop settings that own the description, as an identity only (used
    // as the sender of their notifications). Not part of the value: it is
    // neither compared nor written to the dictionary.
    const void* cropModeSettings() const { return m_cropModeSettings; }
    void setCropModeSettings(const void* settings) { m_cropModeSettings = settings; }

    // True when the image comes out unchanged: no rotation and either no crop
    // rectangle or one covering exactly the whole image.
    bool isIdentity() const;

    QVariantMap cropDescriptionDictionary() const;

    // The crop rectangle grown about its centre to at least `minSize`.
    QRectF adjustCropRectForMinSize(const QSizeF& minSize) const;

    // Rescales the crop rectangle to an image of another size (for example a
    // history restored onto a differently sized canvas). Without a known image
    // size only the size is recorded, since there is nothing to scale from.
    void convertToImageSize(const QSizeF& newImageSize);

    // Proportion comparison. The special values equal only themselves; two
    // proportions are equal when their width/height quotients agree, and
    // without `respectOrientation` a proportion also equals its transpose.
    static bool cropRatio(const QSizeF& ratio, const QSizeF& isEqualToRatio);
    static bool cropRatio(const QSizeF& ratio, const QSizeF& isEqualToRatio, bool respectOrientation);

    // All fields of the value (not the owner).
    bool operator==(const QXTCropDescription& other) const;
    bool operator!=(const QXTCropDescription& other) const { return !(*this == other); }

private:
    QRectF m_cropRect;
    double m_rotation = 0;
    QSizeF m_aspectRatio = QXAspectRatioFreeform;
    QSizeF m_imageSize;
    quint64 m_guidesType = GuidesRuleOfThirds;
    bool m_isAdjustingRotation = false;
    const void* m_cropModeSettings = nullptr;
};
