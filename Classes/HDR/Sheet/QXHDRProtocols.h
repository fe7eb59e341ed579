#pragma once

#include <QList>
#include <QUrl>

#include <optional>

// Answers the exposure value found for a bracket file; nothing when unknown.
class QXHDRUrlsByEvsProtocol {
public:
    virtual ~QXHDRUrlsByEvsProtocol() = default;
    virtual std::optional<double> evForURL(const QUrl& url) = 0;
};

class QXHDRPreviewController;

// The bracket previews' owner (the merge sheet): the list to show and removal.
class QXHDRPreviewControllerDelegate : public virtual QXHDRUrlsByEvsProtocol {
public:
    virtual QList<QUrl> urlsForHDRPreviewController(QXHDRPreviewController* controller) = 0;
    virtual void hdrPreviewController(QXHDRPreviewController* controller, const QUrl& removeUrl) = 0;
};
