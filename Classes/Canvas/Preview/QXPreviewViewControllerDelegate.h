#pragma once

#include <QCursor>
#include <QString>

#include <memory>
#include <optional>

class QInputEvent;
class QXImageProtocol;
class QXPreviewViewController;

// What the canvas tells an interested owner; every method is optional.
class QXPreviewViewControllerDelegate {
public:
    virtual ~QXPreviewViewControllerDelegate() = default;
    // A full-quality picture of the whole image, with the document's original path.
    virtual void previewViewControllerDidObtainHiResPreview(QXPreviewViewController&, const std::shared_ptr<QXImageProtocol>&,
                                                            const QString& /*path*/) { }
    virtual void previewViewControllerDidEventDoubleClick(QXPreviewViewController&, QInputEvent*) { }
    virtual void previewViewControllerDidEventRightClick(QXPreviewViewController&, QInputEvent*) { }
    // Nothing: the arrow cursor.
    virtual std::optional<QCursor> cursorForIdleModeInPreviewViewController(QXPreviewViewController&) { return std::nullopt; }
};
