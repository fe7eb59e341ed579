#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QXIPEffect;
class QXIPLayer;
class QXIPParameter;
class QXLayerProtocol;
class QXRavxProcessor;

// The argument objects commands travel with, read one way everywhere.
namespace qxcommands {

// A layer travels as std::shared_ptr<QXLayerProtocol> (the image model's metatype).
QVariant objectForLayer(const std::shared_ptr<QXLayerProtocol>& layer);
bool isLayerObject(const QVariant& object);
std::shared_ptr<QXIPLayer> layerFromObject(const QVariant& object);
// "DodgeBurnAdjustmentLayer"; no layer is not.
bool isDodgeBurnLayer(const std::shared_ptr<QXIPLayer>& layer);

// The value of a number (not text, not a flag); nothing otherwise.
std::optional<double> numberFromObject(const QVariant& object);
// The number's value, else the fixed step.
double stepFromObject(const QVariant& object, double defaultStep);
// A whole step, truncated toward zero (2.7 → 2, −2.7 → −2).
qint64 wholeStep(double step);

// The first effect with the identifier among the layer's effects, else among its filters' (depth
// first); and the parameter of that effect. Null when there is none.
std::shared_ptr<QXIPEffect> effectWithIdentifier(const QString& effectIdentifier, const std::shared_ptr<QXIPLayer>& layer);
std::shared_ptr<QXIPParameter> effectParameterWithIdentifier(const QString& parameterIdentifier,
                                                             const QString& effectIdentifier,
                                                             const std::shared_ptr<QXIPLayer>& layer);

// The top-level position of `layer` or, for a filter, of the top-level layer holding it; -1 when
// the layer is in no list of the processor.
qsizetype topLevelIndexOfLayer(const QXRavxProcessor& processor, const std::shared_ptr<QXLayerProtocol>& layer);
// Where a new layer goes above the active one: above its top-level layer, or on top when the
// active layer is in no list.
quint64 insertionIndexAboveActiveLayer(const QXRavxProcessor& processor);

} // namespace qxcommands
