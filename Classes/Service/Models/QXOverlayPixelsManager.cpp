/*
 * Folds three input flags into one overlay type: a setter ignores an unchanged value, otherwise
 * stores it and calls refresh(), which posts only when the type differs.
 */
#include "Classes/Service/Models/QXOverlayPixelsManager.h"

#include "Platform/QXNotificationCenter.h"

void QXOverlayPixelsManager::setOptionKeyPressed(bool pressed)
{
    if (pressed == m_optionKeyPressed)
        return;
    m_optionKeyPressed = pressed;
    refresh();
}

void QXOverlayPixelsManager::setBlackOverlaySliderIsDragging(bool dragging)
{
    if (dragging == m_black)
        return;
    m_black = dragging;
    refresh();
}

void QXOverlayPixelsManager::setWhiteOverlaySliderIsDragging(bool dragging)
{
    if (dragging == m_white)
        return;
    m_white = dragging;
    refresh();
}

void QXOverlayPixelsManager::refresh()
{
    quint64 type = m_type;
    const bool dragged = m_black || m_white;
    // With Option held, a white drag gives 2; a black drag on top of it gives 1, and ending that
    // one returns to 2.
    if (type != None && (!m_optionKeyPressed || !dragged))
        type = None;
    else if (m_optionKeyPressed && dragged)
        type = m_black ? BlackPixels : WhitePixels;
    if (type == m_type)
        return;
    m_type = type;
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXOverlayPixelsTypeDidChangeNotification, this,
        { { kQXOverlayPixelsTypeDidChangeToTypeKey, type } });
}
