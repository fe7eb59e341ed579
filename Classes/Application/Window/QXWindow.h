#pragma once

#include "Classes/Application/Window/QXWindowController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractDimmWindow.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeValues.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QTimer;
class QXContainer;
class QXMainModelProtocol;

// A document window: the top bar over the main view. It switches between its
// normal frame and the whole visible screen, enters full screen for the image,
// counts nested cursor disabling, and hands Esc, Tab and the quick-compare key
// to the command layer; under a progress overlay it swallows every key.
class QXWindow : public QXAbstractDimmWindow {
public:
    static inline const QString kQXCachedWindowSizeKey = QStringLiteral("kQXCachedWindowSizeKey");
    static inline const QString kQXWindowSizeBeforeCloseKey = QStringLiteral("kQXWindowSizeBeforeCloseKey");
    static inline const QString kQXFirstLaunchKey = QStringLiteral("kQXFirstLaunchKey");
    static inline const QString kQXTabbarStateKey = QStringLiteral("kQXTabbarStateKey");
    // Metrics from the interface properties; the values after them answer when the file lacks them.
    static inline const QString kMinimumWidthKey = QStringLiteral("QXWindowMinimumWidthKey");
    static inline const QString kMinimumHeightKey = QStringLiteral("QXWindowMinimumHeightKey");
    static inline const QString kTopbarHeightKey = QStringLiteral("QXTopbarHeightKey");
    static inline const QString kTouchBarStripContainerName = QStringLiteral("QXTouchBarStripContainer");
    static inline const QString kBackgroundColorKey = QStringLiteral("QXWindowBackgroundColorKey");
    static inline const QString kPatternImageName = QStringLiteral("toolbar_top_back");
    static constexpr int kDefaultMinimumWidth = 1100;
    static constexpr int kDefaultMinimumHeight = 680;
    static constexpr int kDefaultTopbarHeight = 38;
    static constexpr int kPluginModeExtraWidth = 100;
    // A frame fills the screen when it is within this many pixels of the visible area on every side.
    static constexpr int kFitTolerance = 2;
    static constexpr quint16 kTabCharacter = 9;
    // The quick-compare key's release (backslash without modifiers).
    static constexpr qint64 kQXUIIdQuickCompareKeyUp = 131;
    // A resize by the pointer, posted with the window as object. The window system tells no
    // start or end of one: a resize of the shown window starts it, and it ends once no resize
    // came for kLiveResizeSettleMs.
    static inline const QString kWillStartLiveResizeNotification = QStringLiteral("QXWindowWillStartLiveResizeNotification");
    static inline const QString kDidEndLiveResizeNotification = QStringLiteral("QXWindowDidEndLiveResizeNotification");
    static constexpr int kLiveResizeSettleMs = 250;

    explicit QXWindow(QWidget* parent = nullptr);
    ~QXWindow() override;

    QXContainer* topbarContainer() const { return m_topbarContainer; }
    QXContainer* mainContainer() const { return m_mainContainer; }
    QXWindowController* windowController() const { return m_controller; }
    void setWindowController(QXWindowController* controller) { m_controller = controller; }

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);

    // ---- frames
    // Animated where the platform animates; here the frame changes at once.
    void zoom() { switchFitScreen(); }
    void switchFitScreen();
    void locateDefault();
    void saveInfo();
    // The area windows may cover on the window's screen.
    QRect visibleScreenFrame() const;
    bool fillsVisibleScreen() const;

    // ---- image full screen (the app state's flag)
    void switchImageFullScreen();
    void toolBarVisibility(bool visible);
    bool cameFromFullScreen() const { return m_cameFromFullScreen; }

    // ---- cursors
    void disableCursorRects();
    void enableCursorRects();
    bool areCursorRectsEnabled() const { return m_disableCursorCounter == 0; }
    qint64 disableCursorCounter() const { return m_disableCursorCounter; }

    bool inLiveResize() const { return m_inLiveResize; }

    bool interceptPressureEvents() const { return m_interceptPressureEvents; }
    void setInterceptPressureEvents(bool on) { m_interceptPressureEvents = on; }

    // ---- window tabs: this desktop has none, so every document keeps a window of its own;
    // the commands stay, validated as the menu expects.
    // The tab bar's state as the user left it (always "no tabs" here).
    void toggleTabBar(bool fromMenu);
    // The new-tab button's command: the Open panel, documents in windows of their own.
    void newWindowForTab();
    bool validateToggleTabBar() const;

    // Esc: the key's mark through the document's reaction.
    void cancelOperation(const QXUnicodeValues& values);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the window does with a key before any shortcut or child sees it; true consumes it.
    bool performKeyEquivalent(QKeyEvent* event);
    void clearImageFullScreen();

    QXContainer* m_topbarContainer;
    QXContainer* m_mainContainer;
    QPointer<QXWindowController> m_controller;
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    quint64 m_keyMonitor = 0;
    bool m_swallowNextKeyPress = false;
    bool m_cameFromFullScreen = false;
    bool m_interceptPressureEvents = false;
    qint64 m_disableCursorCounter = 0;
    bool m_inLiveResize = false;
    QTimer* m_liveResizeEnd;
};
