#pragma once

#include "QXBaseSettings.h"

// The clone-and-stamp brush of a document.
class QXCloneAndStampSettings : public QXBaseSettings {
public:
    static inline const QString QXCloneAndStampBrushRadiusDidChange = QStringLiteral("QXCloneAndStampBrushRadiusDidChange");

    double brushRadius() const { return m_brushRadius; }
    void setBrushRadius(double radius);

private:
    double m_brushRadius = 50;
};
