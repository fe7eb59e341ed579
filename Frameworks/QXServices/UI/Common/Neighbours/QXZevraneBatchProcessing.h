#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the shell asks of the batch front: the preset to preselect and opening
// the batch window once. The batch subsystem installs its object at start;
// until then there is none (`shared()` answers nullptr).
class QXZevraneBatchProcessing {
public:
    virtual ~QXZevraneBatchProcessing() = default;
    virtual void setAppliedPresetId(const std::optional<QString>& presetId) = 0;
    // Opens the batch window unless it is open; calls `completion` when it is finished.
    virtual void showBatchProcessingIfNeeded(std::function<void()> completion) = 0;

    static QXZevraneBatchProcessing* sharedBatchProcessing() { return installed().get(); }
    static void install(std::shared_ptr<QXZevraneBatchProcessing> batch) { installed() = std::move(batch); }

private:
    static std::shared_ptr<QXZevraneBatchProcessing>& installed()
    {
        static std::shared_ptr<QXZevraneBatchProcessing> batch;
        return batch;
    }
};
