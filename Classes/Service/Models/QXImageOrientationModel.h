#pragma once

#include "Frameworks/QXClasses/QXAbstractModel.h"
#include "Platform/QXNotificationObserver.h"

#include <QtGlobal>

#include <memory>

class QXRavxProcessor;

// Observers of the document's image orientation.
class QXImageOrientationModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void imageOrientationDidChange(QXAbstractModel* model) { }
};

// The document processor's EXIF orientation (1–8), told to observers whenever it changes.
class QXImageOrientationModel : public QXAbstractModel {
public:
    std::shared_ptr<QXRavxProcessor> processor() const { return m_processor.lock(); }
    // Observes the new processor only; the old one is forgotten.
    void setProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    // 1 without a processor.
    quint64 orientation() const;

private:
    void imageOrientationDidChange();

    std::weak_ptr<QXRavxProcessor> m_processor;
    QXNotificationObserver m_observer;
};
