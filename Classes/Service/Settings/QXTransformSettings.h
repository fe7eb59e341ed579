#pragma once

#include "QXBaseSettings.h"

#include <QSizeF>
#include <QString>

#include <memory>

class QXIPLayer;
class QXImageProtocol;

// The free-transform mode's settings: the layer being transformed with the pictures its
// configurator prepared, and the size and angle the option bar shows.
class QXTransformSettings : public QXBaseSettings {
public:
    static inline const QString kQXTransformModeConfigurationDidFinish
        = QStringLiteral("kQXTransformModeConfigurationDidFinish");
    static inline const QString QXTransformSEttingsLockStatusDidChange
        = QStringLiteral("QXTransformSEttingsLockStatusDidChange");
    // The option bar's typed values: user info "angle" (degrees), "width", "height".
    static inline const QString QXTransformVCDidChangeParam = QStringLiteral("QXTransformVCDidChangeParam");

    std::shared_ptr<QXIPLayer> transformLayer() const { return m_transformLayer; }
    void setTransformLayer(std::shared_ptr<QXIPLayer> layer) { m_transformLayer = std::move(layer); }
    std::shared_ptr<QXImageProtocol> previewImage() const { return m_previewImage; }
    void setPreviewImage(std::shared_ptr<QXImageProtocol> image) { m_previewImage = std::move(image); }
    std::shared_ptr<QXImageProtocol> backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<QXImageProtocol> image) { m_backgroundImage = std::move(image); }
    std::shared_ptr<QXImageProtocol> maskImage() const { return m_maskImage; }
    void setMaskImage(std::shared_ptr<QXImageProtocol> image) { m_maskImage = std::move(image); }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double ratio) { m_aspectRatio = ratio; }
    // Pixels.
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size) { m_size = size; }
    // Degrees.
    double angle() const { return m_angle; }
    void setAngle(double angle) { m_angle = angle; }

private:
    std::shared_ptr<QXIPLayer> m_transformLayer;
    std::shared_ptr<QXImageProtocol> m_previewImage;
    std::shared_ptr<QXImageProtocol> m_backgroundImage;
    std::shared_ptr<QXImageProtocol> m_maskImage;
    bool m_locked = false;
    double m_aspectRatio = 1;
    QSizeF m_size;
    double m_angle = 0;
};
