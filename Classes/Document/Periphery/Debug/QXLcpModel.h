#pragma once

#include <memory>

class QXRavxProcessor;

// Whether a lens-correction profile is known for the processor's image.
class QXLcpModel {
public:
    explicit QXLcpModel(std::shared_ptr<QXRavxProcessor> processor) : m_processor(std::move(processor)) { }
    bool lcpAvailable() const;

private:
    std::shared_ptr<QXRavxProcessor> m_processor;
};
