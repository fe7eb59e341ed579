#pragma once

#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"

// The processor of the earlier edition's documents.
class QXZev17ImageProcessorProtocol : public virtual QXImageProcessorProtocol {
public:
    ~QXZev17ImageProcessorProtocol() override = default;
};
