#pragma once

#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"

// The processor of the edition whose initial layer has no name of its own.
class QXZev18ImageProcessorProtocol : public virtual QXImageProcessorProtocol {
public:
    ~QXZev18ImageProcessorProtocol() override = default;
};
