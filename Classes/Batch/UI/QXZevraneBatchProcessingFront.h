#pragma once

#include "Frameworks/QXServices/UI/Common/Neighbours/QXZevraneBatchProcessing.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWidget;
#include "Classes/Batch/UI/QXZevraneBatchProcessingWindowController.h"

// The shell's way into batch processing: one batch window at a time, over the main
// window; a request while it is shown is ignored and its closure never runs.
class QXZevraneBatchProcessingFront : public QXZevraneBatchProcessing {
public:
    // Installs the front as the shell's neighbour (once per process).
    static void registerAsShared();
    // A window still open goes with its front: its closing report would reach a front that is gone.
    ~QXZevraneBatchProcessingFront() override;

    void setAppliedPresetId(const std::optional<QString>& presetId) override { m_appliedPresetId = presetId; }
    std::optional<QString> appliedPresetId() const { return m_appliedPresetId; }
    void showBatchProcessingIfNeeded(std::function<void()> completion) override;
    bool batchProcessingShown() const { return m_shown; }
    QXZevraneBatchProcessingWindowController* windowController() const { return m_window; }
    void setUnsupportedRawHandler(std::function<void(const QList<QUrl>&)> handler) { m_rawHandler = std::move(handler); }
    void setBatchCancelProcessBlock(std::function<void()> block) { m_cancelBlock = std::move(block); }
    // The window the sheet goes over; the active window unless set.
    void setParentWindow(QWidget* window) { m_parent = window; }

private:
    std::optional<QString> m_appliedPresetId;
    bool m_shown = false;
    QPointer<QXZevraneBatchProcessingWindowController> m_window;
    QPointer<QWidget> m_parent;
    std::function<void(const QList<QUrl>&)> m_rawHandler;
    std::function<void()> m_cancelBlock;
};
