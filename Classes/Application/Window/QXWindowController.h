#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QXMainModelProtocol;
class QXMainProtocol;
class QXTopbarProtocol;
class QXWindow;
class QXWindowParamsSyncer;

// Builds a document window's content and answers for it: the main view from
// the service locator in the main container, the top bar (made for the first
// document) in its container, and the window's events. It lives as long as
// its window (a child of it) and holds the document weakly: the document owns
// the window.
class QXWindowController : public QObject {
public:
    // Popover notifications of the shared controls.
    static inline const QString kQXSuperPopoverDidShow = QStringLiteral("kQXSuperPopoverDidShow");
    static inline const QString kQXSuperPopoverDidClose = QStringLiteral("kQXSuperPopoverDidClose");
    static constexpr int kSheetRaise = 1;
    static constexpr int kSheetExtraHeight = 74;

    // Makes the window and its content; `pluginMode` widens the window's minimum by 100.
    explicit QXWindowController(bool pluginMode = false);
    ~QXWindowController() override;

    QXWindow* window() const { return m_window; }
    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    QXMainProtocol* contentViewController() const { return m_content.get(); }
    QXTopbarProtocol* topbarController() const { return m_topbar.get(); }
    QXWindowParamsSyncer* syncer() const { return m_syncer; }

    virtual void setDocument(const std::shared_ptr<QXMainModelProtocol>& document);
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);

    // Where a sheet goes on the window, from where the platform would put it.
    virtual QRect positionSheet(const QRect& proposed) const;

    // ---- window events
    void windowDidBecomeMain();
    // Asked before the window closes; the document controller answers (save prompt).
    bool windowShouldClose();
    void windowWillClose();
    // The window is being destroyed: its observers must stop calling it.
    void windowWillBeDestroyed() { m_observers.clear(); }
    using ShouldClose = std::function<bool(QXWindowController&)>;
    void setShouldClose(ShouldClose shouldClose) { m_shouldClose = std::move(shouldClose); }
    using DidBecomeMain = std::function<void(QXWindowController&)>;
    void setDidBecomeMain(DidBecomeMain didBecomeMain) { m_didBecomeMain = std::move(didBecomeMain); }

private:
    void updateTitle();

    QPointer<QXWindow> m_window;
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::shared_ptr<QXMainProtocol> m_content;
    std::shared_ptr<QXTopbarProtocol> m_topbar;
    QXWindowParamsSyncer* m_syncer = nullptr;
    std::vector<QXNotificationObserver> m_observers;
    QXNotificationObserver m_titleObserver;
    ShouldClose m_shouldClose;
    DidBecomeMain m_didBecomeMain;
};
