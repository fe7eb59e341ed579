#pragma once

#include "Frameworks/QXClasses/QXAsyncOperation.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// Decodes images off the main thread before they are shown: asks each image for its bitmap
// (which makes and keeps it), stopping early once cancelled.
class QXImagePrepareCGImageOperation : public QXAsyncOperation {
public:
    static inline const QString OperationName = QStringLiteral("QXImagePrepareCGImageOperation");

    static std::shared_ptr<QXImagePrepareCGImageOperation>
    operationWithImages(std::vector<std::shared_ptr<QXImageProtocol>> images);

    std::vector<std::shared_ptr<QXImageProtocol>> images() const;
    void setImages(std::vector<std::shared_ptr<QXImageProtocol>> images);

    // The shared background queue prepare operations run on.
    static QXOperationQueue& sharedQueue();

protected:
    void main() override;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<QXImageProtocol>> m_images;
};
