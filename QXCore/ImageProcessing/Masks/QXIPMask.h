#pragma once

#include "QXCore/ImageProcessing/Masks/QXMaskProtocol.h"

#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

// A plain mask buffer the tools exchange with layers: width × height single-precision values,
// row after row, or no buffer (no mask). Operations on two masks need masks of one size.
class QXIPMask : public QXMaskProtocol {
public:
    QXIPMask() = default;
    QXIPMask(const QSizeF& size, std::optional<std::vector<float>> buffer)
        : m_size(size)
        , m_buffer(std::move(buffer))
    { }

    const std::optional<std::vector<float>>& buffer() const override { return m_buffer; }
    void setBuffer(std::optional<std::vector<float>> buffer) override { m_buffer = std::move(buffer); }
    QSizeF size() const override { return m_size; }
    void setSize(const QSizeF& size) override { m_size = size; }

    // Width × height in whole pixels (truncated; 0 for sizes below one pixel or not finite).
    qint64 width() const;
    qint64 height() const;
    qint64 valueCount() const { return width() * height(); }
    // A buffer holding exactly width × height values.
    bool hasCompleteBuffer() const { return m_buffer && qint64(m_buffer->size()) == valueCount(); }

    // A mask of this size, all zero.
    std::shared_ptr<QXIPMask> createEmptyMask() const override;
    // min(1, max(0, this + other)) per value; null unless both hold complete buffers of one size.
    std::shared_ptr<QXIPMask> unionMask(const QXIPMask& other) const override;
    // Of the other's size: min(1, max(0, this − other)) per value, or zeros when this mask has
    // no buffer; null unless the other holds a complete buffer and this one, when it has a
    // buffer, a complete buffer of the same size.
    std::shared_ptr<QXIPMask> intersectMask(const QXIPMask& other) const override;

private:
    QSizeF m_size;
    std::optional<std::vector<float>> m_buffer;
};
