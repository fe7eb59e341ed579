#pragma once

#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

class QXIPMask;

// A mask snapshot the tools keep and hand back to a layer: width × height single-precision
// values, row after row, or no buffer (no mask).
class QXMaskProtocol {
public:
    virtual ~QXMaskProtocol() = default;

    virtual const std::optional<std::vector<float>>& buffer() const = 0;
    virtual void setBuffer(std::optional<std::vector<float>> buffer) = 0;
    virtual QSizeF size() const = 0;
    virtual void setSize(const QSizeF& size) = 0;

    virtual std::shared_ptr<QXIPMask> createEmptyMask() const = 0;
    virtual std::shared_ptr<QXIPMask> unionMask(const QXIPMask& other) const = 0;
    virtual std::shared_ptr<QXIPMask> intersectMask(const QXIPMask& other) const = 0;
};
