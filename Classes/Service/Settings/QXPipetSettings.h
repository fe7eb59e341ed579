#pragma once

#include "QXFilterSettingsProtocol.h"

#include <QColor>
#include <QPointF>
#include <QString>

// The pipette mode's settings: the canvas keeps the colour under its magnifier in
// `hotSpotColor` and sets `hotSpot` (canvas coordinates) on a click, which tells the
// effect's panel through "kQXPipetHotSpotNotification" (sender: the effect).
class QXPipetSettings : public QXFilterSettingsProtocol {
public:
    static inline const QString kQXPipetHotSpotNotification = QStringLiteral("kQXPipetHotSpotNotification");

    QPointF hotSpot() const { return m_hotSpot; }
    void setHotSpot(const QPointF& point);
    // The image view's input mode before the pipette took it.
    quint64 imageViewLastMode() const { return m_imageViewLastMode; }
    void setImageViewLastMode(quint64 mode) { m_imageViewLastMode = mode; }
    QColor hotSpotColor() const { return m_hotSpotColor; }
    void setHotSpotColor(const QColor& color) { m_hotSpotColor = color; }

private:
    QPointF m_hotSpot;
    QColor m_hotSpotColor;
    quint64 m_imageViewLastMode = 0;
};
