/*
 * Tracks how the object-erase tool reads the pointer and announces changes of mode, radius and
 * panning to listeners. Alt and a pen's eraser end both reverse the brush, by different routes:
 * Alt rewrites the draw mode itself, while the eraser end sets a flag that is combined with the
 * mode when the direction is asked for. The two overlay rectangles are guarded by a mutex; the
 * remaining state is not.
 */
#include "QXEraseSettings.h"

#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QGuiApplication>

#include <cmath>

QXEraseSettings::QXEraseSettings(QXAppStateService* appState)
    : m_appState(appState)
{
    // Both values equal the member defaults, so the setters return early and construction posts
    // nothing.
    setDrawMode(DrawNone);
    setBrushRadius(kQXEraseInitialRadius);
}

void QXEraseSettings::setBrushRadius(double radius)
{
    if (radius == m_brushRadius)
        return; // a NaN never compares equal, so it is always stored and announced
    m_brushRadius = radius;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, this);
}

void QXEraseSettings::changeEraseBrushRadiusWithStep(qint64 step)
{
    // 12 × 0.5: the step is half of a 12-point diameter step.
    setBrushRadius(QXBaseSettings::steppedValue(m_brushRadius, double(step), 12 * 0.5, kQXEraseStepRadiusMin,
                                                kQXEraseStepRadiusMax));
}

void QXEraseSettings::resetSettings()
{
    // Hand mode and the Alt and tablet-eraser flags keep their values.
    setDrawMode(DrawNone);
    setBrushRadius(kQXEraseInitialRadius);
}

void QXEraseSettings::setDrawMode(int mode)
{
    if (mode == m_drawMode)
        return;
    m_drawMode = mode;
    QXNotificationCenter::defaultCenter().post(kQXEraseSettingsModeDidChangeNotification, this);
}

void QXEraseSettings::setHandMode(bool handMode)
{
    if (handMode == m_handMode)
        return;
    m_handMode = handMode;
    QXNotificationCenter::defaultCenter().post(kQXEraseSettingsHandModeDidChangeNotification, this);
}

void QXEraseSettings::setAltPressed(bool pressed)
{
    // Repeated reports of the same key state must stop here, or each one would flip the mode
    // again.
    if (pressed == m_altPressed)
        return;
    m_altPressed = pressed;
    // Brush becomes erase and every other mode becomes brush, so the flip undoes itself only
    // between those two; flagsChanged lets no other mode through.
    setDrawMode(m_drawMode == DrawBrush ? DrawErase : DrawBrush);
}

bool QXEraseSettings::optionKeyPressed()
{
    // Asks the window system for the present key state, not the one known from the last delivered
    // event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

QRectF QXEraseSettings::polygonRect() const
{
    // One mutex serves both rectangles, but each call locks on its own: reading this one and then
    // visibleRegion may straddle an update.
    std::lock_guard lock(m_rectsLock);
    return m_polygonRect;
}

void QXEraseSettings::setPolygonRect(const QRectF& rect)
{
    std::lock_guard lock(m_rectsLock);
    m_polygonRect = rect;
}

QRectF QXEraseSettings::visibleRegion() const
{
    std::lock_guard lock(m_rectsLock);
    return m_visibleRegion;
}

void QXEraseSettings::setVisibleRegion(const QRectF& region)
{
    std::lock_guard lock(m_rectsLock);
    m_visibleRegion = region;
}

QCursor QXEraseSettings::eraseCursorInEraseModeForAdjustMode(bool adjust) const
{
    switch (m_drawMode) {
    case DrawBrush:
    case DrawErase:
        // The ring is sized by diameter, so radius 10 gives 20, and its direction comes from
        // isEraseBrush so that a pen's eraser end shows too.
        return QXBaseSettings::brushCursor(2 * m_brushRadius, 0, isEraseBrush(), adjust);
    case DrawPolygon:
        return QCursor(Qt::CrossCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

void QXEraseSettings::invalidateCursor()
{
    QXNotificationCenter::defaultCenter().post(kQXEraseSettingsModeNeedInvalidateCursorNotification, this);
}

void QXEraseSettings::prepareMaskOfLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    if (m_drawMode == DrawErase && layer && !layer->hasMask())
        layer->createMask();
}

void QXEraseSettings::flagsChanged(const QXInputEvent& event)
{
    if (!drawsWithBrush())
        return;
    // Another modifier changing while Alt stays down arrives here as Alt down again and is
    // absorbed by setAltPressed.
    if (event.optionDown())
        setAltPressed(true);
    else if (m_altPressed)
        setAltPressed(false);
}

void QXEraseSettings::proximityChanged(const QXInputEvent& event)
{
    if (!drawsWithBrush() || event.pointerType != QXInputEvent::PointerEraser)
        return;
    // The draw mode stays the same, so no mode change is announced. With the eraser end near, mode
    // 1 removes and mode 2 adds; the cursor notification carries no sender.
    m_tabletEraserActivated = event.enteringProximity;
    QXNotificationCenter::defaultCenter().post(QXCursorDidChangeNotification, nullptr);
}
