#pragma once

#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZev17ImageProcessorProtocol.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"

#include <mutex>

// The processor of the earlier edition's documents: the base behaviour.
class QXZev17Processor : public QXRavxProcessor, public QXZev17ImageProcessorProtocol {
protected:
    friend class QXRavxProcessor;
    QXZev17Processor() { initializeClass(); }

private:
    // Once per process, when the class is first used: the earlier edition's reader opens
    // by extension and develops RAW files itself.
    static void initializeClass()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            const auto reader = QXImageReader::sharedReader();
            reader->setUseNewOpenMethod(false);
            reader->setApplyRawDevelop(true);
        });
    }
};
