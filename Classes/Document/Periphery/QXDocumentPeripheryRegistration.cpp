/*
 * Gives QXDocument a factory that wraps a processor in a new QXImageProcessorViewModel; the once
 * flag lets repeated or concurrent calls install it a single time.
 */
#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"

#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "Classes/Document/QXDocument.h"

#include <mutex>

void qxdocumentperiphery::registerPeripheryClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QXDocument::setImageProcessorWrapperFactory([](const std::shared_ptr<QXRavxProcessor>& processor) {
            return std::make_shared<QXImageProcessorViewModel>(processor);
        });
    });
}
