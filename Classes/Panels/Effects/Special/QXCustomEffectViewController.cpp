/*
 * Lets a panel ask for a parameter's control by identifier and places it in a container.
 * Identifiers are resolved through a dictionary gathered lazily from the view model's effect and
 * layer tree, while the controls are remembered separately and outlive a rebuild of that
 * dictionary. After configureEffectItems, containers have to be configured again for kept controls
 * to move to the new parameters.
 */
#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QPainter>

namespace {
void addParametersOfEffect(const std::shared_ptr<QXIPEffect>& effect, QXCustomEffectViewController::ParamDict& dictionary)
{
    if (!effect)
        return;
    for (const auto& parameter : effect->parameters())
        if (parameter)
            dictionary.insert(parameter->identifier(), parameter);
}
} // namespace

QXCustomEffectViewController::QXCustomEffectViewController(QWidget* parent)
    : QXEffectViewController(parent)
{ }

QXCustomEffectViewController::~QXCustomEffectViewController() = default;

void QXCustomEffectViewController::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void QXCustomEffectViewController::configureEffectItems()
{
    // Dropped before the base call, so a lookup made during it gathers the parameters afresh.
    m_paramDict.reset();
    QXEffectViewController::configureEffectItems();
}

const QXCustomEffectViewController::ParamDict& QXCustomEffectViewController::paramDict()
{
    // The optional tells "not gathered" from "gathered but empty", so an empty result is cached
    // too, even one caused by a missing model.
    if (!m_paramDict) {
        ParamDict dictionary;
        if (const auto model = viewModel()) {
            // Insertion replaces an equal identifier, so the order matters: the layer's parameters
            // override the effect's.
            addParametersOfEffect(model->effect(), dictionary);
            addParametersFromLayer(model->layer(), dictionary);
        }
        m_paramDict = std::move(dictionary);
    }
    return *m_paramDict;
}

void QXCustomEffectViewController::addParametersFromLayer(const std::shared_ptr<QXIPLayer>& layer, ParamDict& dictionary)
{
    if (!layer)
        return;
    for (const auto& effect : layer->effects())
        addParametersOfEffect(effect, dictionary);
    // Sublayers come after the layer's own effects, so on a clash the nested one wins. A sublayer
    // that isn't a QXIPLayer casts to null and is skipped.
    for (const auto& sublayer : layer->layers())
        addParametersFromLayer(std::dynamic_pointer_cast<QXIPLayer>(sublayer), dictionary);
}

void QXCustomEffectViewController::configureContainer(QXContainer* container, const QString& paramIdentifier)
{
    if (!container)
        return;
    const auto parameter = paramDict().value(paramIdentifier);
    if (!parameter)
        return;
    // The container isn't touched on this path; only the control's parameter changes.
    if (QXParamViewController* kept = paramViewControllerForIdentifier(paramIdentifier)) {
        kept->setParameter(parameter);
        return;
    }
    QXParamViewController* control = QXParamViewControllersFactory::controllerForParameter(parameter);
    // Recorded so that the next call for this identifier reuses the control.
    setParamViewController(control, paramIdentifier);
    control->loadViewIfNeeded();
    container->addContentWithFitToSize(control);
}

QXParamViewController* QXCustomEffectViewController::paramViewControllerForIdentifier(const QString& identifier) const
{
    // The table holds weak pointers: a control deleted elsewhere reads as null, just like an
    // unknown identifier, and configureContainer then makes a new one.
    return m_paramControllers.value(identifier).data();
}

void QXCustomEffectViewController::setParamViewController(QXParamViewController* controller, const QString& identifier)
{
    m_paramControllers.insert(identifier, controller);
}

void QXCustomEffectViewController::effectViewModelEditedLayerDidChange(QXEffectViewModel*)
{
    const auto model = viewModel();
    const auto layer = model ? model->layer() : nullptr;
    // Stays false when the layer, document or processor is missing, so the frame disappears.
    bool selected = false;
    if (layer) {
        auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
        const auto processor = document ? document->imageProcessor() : nullptr;
        selected = processor && processor->editedLayer() == layer;
    }
    setSelected(selected);
}

void QXCustomEffectViewController::paintEvent(QPaintEvent* event)
{
    // The base paints first, so the frame lies on top.
    QXEffectViewController::paintEvent(event);
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    const int inset = selectionConstant();
    // The extra 1 is there because a one-pixel pen draws past the rectangle's width and height. At
    // 100 by 40 with inset 2, the frame covers columns 2 to 97 and rows 0 to 39.
    painter.drawRect(rect().adjusted(inset, 0, -inset - 1, -1));
}
