#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// What a photo library host and its editing extension hand each other: the host
// gives an image file to edit and a place for the result, and gets back a
// rendered file with adjustment data, or nothing when the edit failed.
struct QXAdjustmentData {
    QString formatIdentifier;
    QString formatVersion;
    QByteArray data;
};

struct QXContentEditingInput {
    QString fullSizeImagePath;
    // Where the host wants the rendered image written.
    QString renderedContentPath;
};

struct QXContentEditingOutput {
    QString renderedContentURL;
    std::optional<QXAdjustmentData> adjustmentData;
};

// Knobs a test host turns: a slower load, a render that answers no image.
struct QXPhotoEditingTestHooks {
    int loadDelayMs = 0;
    bool renderAnswersNothing = false;
    // Runs when the image has loaded and editing can begin.
    std::function<void()> loaded;
    // When set, the exposure slider is moved to this value once loaded, as a user would.
    std::optional<double> exposure;
    // When set, the same stack is first exported here through the export area's writer, to compare with.
    QString referenceExportPath;
};

class QXContentEditingController {
public:
    virtual ~QXContentEditingController() = default;
    virtual bool canHandleAdjustmentData(const QXAdjustmentData& data) const = 0;
    virtual void startContentEditingWithInput(const QXContentEditingInput& input, const QImage& placeholderImage) = 0;
    // The output when the rendered file was written; nothing when the edit failed.
    virtual void finishContentEditingWithCompletionHandler(
        std::function<void(std::optional<QXContentEditingOutput>)> completion) = 0;
    virtual void cancelContentEditing() = 0;
    virtual bool shouldShowCancelConfirmation() const = 0;
    // The root widget, for the host to place in its window; owned by the controller.
    virtual QWidget* view() = 0;
    virtual void setTestHooks(const QXPhotoEditingTestHooks& hooks) = 0;
};

// The library's one entry: a new controller (the engine starts with the first one).
extern "C" QXContentEditingController* QXCreatePhotoEditingController();
using QXCreatePhotoEditingControllerFunction = QXContentEditingController* (*)();
