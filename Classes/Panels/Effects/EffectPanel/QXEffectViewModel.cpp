#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Params/QXParamViewController.h"
#include "QXCore/ImageProcessing/Effects/QXHiddenCondition.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXEffectViewModel::QXEffectViewModel(QObject* mainModel)
    : m_mainModel(mainModel)
{
    observeDocument();
}

QXEffectViewModel::~QXEffectViewModel()
{
    if (const auto model = m_filterModel.lock())
        model->removeObserver(this);
}

void QXEffectViewModel::setMainModel(QObject* mainModel)
{
    if (mainModel == m_mainModel.data())
        return;
    m_mainModel = mainModel;
    observeDocument();
}

void QXEffectViewModel::observeDocument()
{
    m_editedLayerObserver.reset();
    auto* document = QXEffectPanelsMainModel::fromObject(m_mainModel.data());
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (processor)
        m_editedLayerObserver = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange,
            processor.get(), [this](const QXNotification&) {
                tell([](QXEffectViewModelObservingProtocol& o, QXEffectViewModel* m) {
                    o.effectViewModelEditedLayerDidChange(m);
                });
            });
}

void QXEffectViewModel::setFilterModel(const std::shared_ptr<QXFilterModel>& filterModel)
{
    const auto old = m_filterModel.lock();
    if (old == filterModel && filterModel.get() == m_observedFilterModel)
        return;
    if (old)
        old->removeObserver(this);
    m_filterModel = filterModel;
    m_observedFilterModel = filterModel.get();
    if (filterModel)
        filterModel->addObserver(this);
}

void QXEffectViewModel::setEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    if (effect.get() == m_effectIdentity && effect == m_effect.lock())
        return;
    m_effect = effect;
    m_effectIdentity = effect.get();
    observeEffect();
}

void QXEffectViewModel::observeEffect()
{
    m_effectObservers.clear();
    const auto effect = m_effect.lock();
    if (!effect)
        return;
    m_effectObservers.emplace_back(
        QXIPEffect::kQXEffectParameterDidChange, effect.get(), [this](const QXNotification& n) {
            tell([&n](QXEffectViewModelObservingProtocol& o, QXEffectViewModel* m) {
                o.effectViewModelEffectParameterDidChange(m, n.userInfo);
            });
        });
    m_effectObservers.emplace_back(
        QXIPEffect::kQXEffectResetParams, effect.get(), [this](const QXNotification&) {
            tell([](QXEffectViewModelObservingProtocol& o, QXEffectViewModel* m) {
                o.effectViewModelEffectDidResetParams(m);
            });
        });
    bool hasConditions = false;
    for (const auto& parameter : effect->parameters())
        hasConditions = hasConditions || !parameter->hiddenCondition().isEmpty();
    // The parent's switch only matters to the panel when some parameter hides by condition.
    const auto parent = std::dynamic_pointer_cast<QXIPLayer>(effect->parent());
    if (parent && hasConditions)
        m_effectObservers.emplace_back(
            kQXImageLayerEnableStateDidChange, parent.get(), [this](const QXNotification&) {
                tell([](QXEffectViewModelObservingProtocol& o, QXEffectViewModel* m) {
                    o.effectViewModelLayerEnableStateDidChange(m);
                });
            });
}

bool QXEffectViewModel::isDisabled() const
{
    const auto model = m_filterModel.lock();
    return !(model && model->layerEnabled());
}

void QXEffectViewModel::validateAndNotifyEffectChildsEnabledState()
{
    const auto model = m_filterModel.lock();
    const auto effect = m_effect.lock();
    if (!model || !effect)
        return;
    const bool disabled = isDisabled();
    for (const auto& parameter : effect->parameters()) {
        bool state = disabled;
        if (!state && !parameter->hiddenCondition().isEmpty())
            if (const auto condition = QXHiddenCondition::parse(parameter->hiddenCondition()))
                state = condition->evaluate(*effect);
        QXNotificationCenter::defaultCenter().postOnMainThread(
            QXParamViewController::kQXEffectParamDisableNotificationName, parameter.get(),
            { { QXParamViewController::kQXParameterUserInfo, state } });
    }
}
