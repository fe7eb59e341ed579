#pragma once

#include "QXBaseSettings.h"
#include "QXInputEvent.h"

// The mask brush of a document.
class QXBrushSettings : public QXBaseSettings {
public:
    static inline const QString kQXBrushSettingsShowMaskDidChangeNotification
        = QStringLiteral("kQXBrushSettingsShowMaskDidChangeNotification");

    int drawState() const { return m_drawState; } // 0 draw, 1 erase
    void setDrawState(int state);
    double brushRadius() const { return m_brushRadius; }
    void setBrushRadius(double radius);
    bool showMask() const { return m_showMask; }
    void setShowMask(bool show);

    bool isOptionPressed() const { return m_optionPressed; }
    bool isTabletEraser() const { return m_tabletEraser; }
    void flagsChanged(const QXInputEvent& event);
    void proximityChanged(const QXInputEvent& event);

private:
    int m_drawState = 0;
    double m_brushRadius = 50.0;
    bool m_showMask = false;
    bool m_optionPressed = false;
    bool m_tabletEraser = false;
};
