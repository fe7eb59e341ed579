#pragma once

#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"

// The processor of the current editor, as the applications ask for it.
class QXZivezor18ImageProcessorProtocol : public virtual QXImageProcessorProtocol {
public:
    ~QXZivezor18ImageProcessorProtocol() override = default;
};
