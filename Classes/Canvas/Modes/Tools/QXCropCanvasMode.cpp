/*
 * Carries a crop description between the image view's overlay and the crop settings, and switches
 * the image view to its crop display. preEnter fills the settings from the overlay, observes them
 * for changes, and asks the canvas for the background without the crop. The switch happens in the
 * handler for that background, which also releases the transit hold. preEscape writes the
 * settings' description back to the image view.
 */
#include "Classes/Canvas/Modes/Tools/QXCropCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QPointer>

namespace {

const QString kCropGroup = QStringLiteral("crop");

} // namespace

void QXCropCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = appState();
    if (!state)
        return;
    state->setQuickCompareEnabled(false);
    state->setCompareEnabled(false);
    if (const auto processor = canvas().workingProcessor())
        processor->setEditedLayer(nullptr);
    // Written before the observer below is added, so on a normal entry this first write does not
    // reach cropDescParamDidChange.
    state->cropModeSettings().setCropDescription(imageView()->cropDescription());
    stopObserving(kCropGroup);
    observe(kCropGroup, QXCropModeSettings::QXCropDescParamDidChangeNotification, &state->cropModeSettings(),
        whileAlive(&canvas(), [](QXPreviewViewController* self, const QXNotification& notification) {
            self->cropDescParamDidChange(notification);
        }));
    // A shared pointer keeps the handler lambda copyable, which a captured unique_ptr would not.
    std::shared_ptr<QXTransitHold> shared = std::move(hold);
    canvas().setWaitNotCroppedBackgroundHandler(
        [self = QPointer<QXPreviewViewController>(&canvas()), shared](std::shared_ptr<QXImageProtocol>) {
            if (self)
                self->imageView()->setMode(QXImageViewModeCrop);
            shared->release();
        });
    // The handler is already set when the update is asked for, so even an immediate answer finds
    // it. With no working processor nothing is asked for, and the handler is taken back.
    if (canvas().workingProcessor())
        canvas().updateNotCroppedBackground();
    else
        canvas().setWaitNotCroppedBackgroundHandler({});
}

void QXCropCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    if (const auto state = appState())
        imageView()->setCropDescription(state->cropModeSettings().cropDescription());
    stopObserving(kCropGroup);
}

void QXCropCanvasMode::reset()
{
    stopObserving(kCropGroup);
}
