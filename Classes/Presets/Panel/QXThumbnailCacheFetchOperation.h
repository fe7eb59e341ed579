#pragma once

#include "Classes/Presets/Panel/QXThumbnailFetching.h"

#include <QString>

class QXPresetImageCache;

// Reads the cache when it runs, not when it was queued: an entry gone by then gives no image.
class QXThumbnailCacheFetchOperation : public QXThumbnailFetching {
public:
    QXThumbnailCacheFetchOperation(QString key, QXPresetImageCache& imageCache)
        : m_key(std::move(key))
        , m_imageCache(imageCache)
    {
    }
    QString key() const { return m_key; }

protected:
    void main() override;

private:
    QString m_key;
    QXPresetImageCache& m_imageCache;
};
