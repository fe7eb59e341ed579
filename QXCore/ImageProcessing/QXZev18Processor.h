#pragma once

#include "QXCore/ImageProcessing/QXZev18ImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"

// The edition whose initial layer carries no name of its own.
class QXZev18Processor : public QXZivezor18Processor, public QXZev18ImageProcessorProtocol {
public:
    QString initialLayerDefaultName() const override { return QString(); }

protected:
    friend class QXRavxProcessor;
    QXZev18Processor() = default;
};
