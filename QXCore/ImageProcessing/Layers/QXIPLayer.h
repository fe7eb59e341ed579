#pragma once

#include "ravx/processor/BaseLayer.h"

#include <QString>

#include <memory>

// A node of a document's layer tree, mirroring one engine layer. This is the part the
// processor relies on (the engine layer it wraps, its name and orientation); the tree,
// its settings and effects grow here.
class QXIPLayer {
public:
    explicit QXIPLayer(std::shared_ptr<ravx::BaseLayer> cppLayer)
        : m_cppLayer(std::move(cppLayer))
    {
    }
    virtual ~QXIPLayer() = default;
    QXIPLayer(const QXIPLayer&) = delete;
    QXIPLayer& operator=(const QXIPLayer&) = delete;

    const std::shared_ptr<ravx::BaseLayer>& cppLayer() const { return m_cppLayer; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    quint64 imageOrientation() const { return m_imageOrientation; }
    virtual void setImageOrientation(quint64 orientation) { m_imageOrientation = orientation; }
    // The engine's load state of the layer's pixels (0 for a layer without pixels of its own).
    virtual quint32 loadState() const { return 0; }

private:
    std::shared_ptr<ravx::BaseLayer> m_cppLayer;
    QString m_name;
    quint64 m_imageOrientation = 1;
};
