#pragma once

#include "QXFilterSettingsProtocol.h"

#include <QPointF>
#include <QString>

#include <limits>

// Settings of the vignette filter's on-canvas sub-mode: a click on the canvas moves the
// vignette's centre ("kQXVignetteOffsetNotification", sender: the effect).
class QXVignetteSettings : public QXFilterSettingsProtocol {
public:
    static inline const QString kQXVignetteOffsetNotification = QStringLiteral("kQXVignetteOffsetNotification");
    static constexpr qint64 kNoCropMode = std::numeric_limits<qint64>::max();
    // The effect's "CropMode" parameter (0 after the crop, 10 before it); kNoCropMode without one.
    qint64 cropMode() const;
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF& offset);

private:
    QPointF m_offset;
};
