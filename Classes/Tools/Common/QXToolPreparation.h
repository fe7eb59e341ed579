#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class QXRavxProcessor;

// What every tool with a processor of its own does while it prepares it: a progress overlay on
// the document's window, waiting for the document's image to load, and the clipped-pixel display
// switched off while the tool's picture is rendered (so it is not baked in) and back on after.
// Gone before it finished, it ends the overlay and restores the display.
class QXToolPreparation {
public:
    QXToolPreparation() = default;
    ~QXToolPreparation() { finish(); }
    QXToolPreparation(const QXToolPreparation&) = delete;
    QXToolPreparation& operator=(const QXToolPreparation&) = delete;

    // Shows `title` on `window` (none: no overlay), then runs `ready` once `processor` has its
    // image: at once when loaded, else on its first "kQXImageProcessorImageDidLoad". The
    // clipped-pixel display is off when `ready` runs.
    void begin(QWidget* window, const QString& title, const std::shared_ptr<QXRavxProcessor>& processor,
               std::function<void(const std::shared_ptr<QXRavxProcessor>&)> ready);
    // Ends the overlay and switches back on the display it switched off; once.
    void finish();
    bool isPreparing() const { return m_preparing; }

private:
    void loaded(const std::shared_ptr<QXRavxProcessor>& processor);

    QPointer<QWidget> m_window;
    std::weak_ptr<QXRavxProcessor> m_processor;
    std::function<void(const std::shared_ptr<QXRavxProcessor>&)> m_ready;
    QXNotificationObserver m_loadObserver;
    bool m_preparing = false;
    bool m_coldWasShown = false;
    bool m_hotWasShown = false;
};
