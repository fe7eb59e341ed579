#pragma once

#include "QXCore/ImageProcessing/QXRavxProcessor.h"

// The processor of the earlier edition's documents: the base behaviour.
class QXZev17Processor : public QXRavxProcessor {
protected:
    friend class QXRavxProcessor;
    QXZev17Processor() = default;
};
