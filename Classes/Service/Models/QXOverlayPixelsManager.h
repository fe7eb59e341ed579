#pragma once

#include <QString>
#include <QtGlobal>

// Decides which clipping overlay the previews draw: while Option is held and a
// slider that drives the black or white overlay is dragged, that overlay
// (black wins when both are); otherwise none. Held by the app state.
class QXOverlayPixelsManager {
public:
    static inline const QString kQXOverlayPixelsTypeDidChangeNotification
        = QStringLiteral("QXOverlayPixelsTypeDidChangeNotification");
    static inline const QString kQXOverlayPixelsTypeDidChangeToTypeKey
        = QStringLiteral("QXOverlayPixelsTypeDidChangeToTypeKey");
    enum Type : quint64 { None = 0, BlackPixels = 1, WhitePixels = 2 };

    virtual ~QXOverlayPixelsManager() = default;

    bool optionKeyPressed() const { return m_optionKeyPressed; }
    void setOptionKeyPressed(bool pressed);
    bool blackOverlaySliderIsDragging() const { return m_black; }
    void setBlackOverlaySliderIsDragging(bool dragging);
    bool whiteOverlaySliderIsDragging() const { return m_white; }
    void setWhiteOverlaySliderIsDragging(bool dragging);
    quint64 overlayPixelsType() const { return m_type; }

private:
    void refresh();

    bool m_optionKeyPressed = false;
    bool m_black = false;
    bool m_white = false;
    quint64 m_type = None;
};
