/*
 * Swaps the effect whose parameter changes are relayed, and tells the model's observers when the
 * effect is replaced or one of its parameters changes.
 */
#include "Classes/Service/Models/QXActiveFilterModel.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"

void QXActiveFilterModel::setTopBottomEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    // The stored pointer compares identities even after the old effect went away.
    const bool same = effect.get() == m_observedEffect && (effect || m_topBottomEffect.expired());
    // Null passed after the old effect died still goes on, because m_observedEffect holds the old
    // address. The lock() test catches a new effect placed at that same address.
    if (same && m_topBottomEffect.lock() == effect)
        return;
    m_parameterObserver.reset();
    m_topBottomEffect = effect;
    m_observedEffect = effect.get();
    if (effect) {
        m_parameterObserver = QXNotificationObserver(
            QXIPEffect::kQXEffectParameterDidChange, effect.get(), [this](const QXNotification&) {
                notifyObserversWithSelector<QXActiveFilterModelProtocol>(
                    [this](
                        QXActiveFilterModelProtocol& observer) { observer.topBottomParamDidChange(this); });
            });
    }
    notifyObserversWithSelector<QXActiveFilterModelProtocol>(
        [this](QXActiveFilterModelProtocol& observer) { observer.topBottomEffectDidChange(this); });
}
