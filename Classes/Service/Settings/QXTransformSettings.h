#pragma once

#include <QSizeF>
#include <QString>

#include <memory>

class QXIPLayer;
class QXImageProtocol;
class QXRavxProcessor;

// The free-transform mode's settings of one document: the layer being transformed with the
// pictures its configurator prepared, and the size, angle and lock the option bar shows. The
// canvas writes size and angle after every change of the frame; the bar reads them.
class QXTransformSettings {
public:
    static inline const QString kQXTransformModeConfigurationDidFinish
        = QStringLiteral("kQXTransformModeConfigurationDidFinish");
    // Size or angle changed (object: the settings).
    static inline const QString QXTransformSettingsDidChangeNotification
        = QStringLiteral("QXTransformSettingsDidChangeNotification");
    static inline const QString QXTransformSEttingsLockStatusDidChange
        = QStringLiteral("QXTransformSEttingsLockStatusDidChange");
    // The option bar's typed values: user info "angle" (degrees), "width", "height" (pixels).
    static inline const QString QXTransformVCDidChangeParam = QStringLiteral("QXTransformVCDidChangeParam");
    static inline const QString kWidthKey = QStringLiteral("width");
    static inline const QString kHeightKey = QStringLiteral("height");
    static inline const QString kAngleKey = QStringLiteral("angle");

    std::shared_ptr<QXIPLayer> transformLayer() const { return m_transformLayer; }
    void setTransformLayer(std::shared_ptr<QXIPLayer> layer) { m_transformLayer = std::move(layer); }
    std::shared_ptr<QXImageProtocol> previewImage() const { return m_previewImage; }
    void setPreviewImage(std::shared_ptr<QXImageProtocol> image) { m_previewImage = std::move(image); }
    std::shared_ptr<QXImageProtocol> backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<QXImageProtocol> image) { m_backgroundImage = std::move(image); }
    std::shared_ptr<QXImageProtocol> maskImage() const { return m_maskImage; }
    void setMaskImage(std::shared_ptr<QXImageProtocol> image) { m_maskImage = std::move(image); }
    std::shared_ptr<QXRavxProcessor> previewProcessor() const { return m_previewProcessor; }
    void setPreviewProcessor(std::shared_ptr<QXRavxProcessor> processor) { m_previewProcessor = std::move(processor); }

    bool isLocked() const { return m_locked; }
    // On a change: the ratio of the current size is captured (locking and unlocking alike),
    // then QXTransformSEttingsLockStatusDidChange is posted.
    void setLocked(bool locked);
    // Width / height; stored silently.
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double ratio) { m_aspectRatio = ratio; }
    // Pixels; a different value posts QXTransformSettingsDidChangeNotification.
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size);
    // Degrees; a different value posts QXTransformSettingsDidChangeNotification.
    double angle() const { return m_angle; }
    void setAngle(double angle);

private:
    std::shared_ptr<QXIPLayer> m_transformLayer;
    std::shared_ptr<QXImageProtocol> m_previewImage;
    std::shared_ptr<QXImageProtocol> m_backgroundImage;
    std::shared_ptr<QXImageProtocol> m_maskImage;
    std::shared_ptr<QXRavxProcessor> m_previewProcessor;
    bool m_locked = false;
    double m_aspectRatio = 1;
    QSizeF m_size;
    double m_angle = 0;
};
