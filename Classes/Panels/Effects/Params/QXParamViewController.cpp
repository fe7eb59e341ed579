/*
 * Ties a parameter control to its parameter's notifications and delays building the widgets until
 * they are needed. Notifications and parameter swaps reach subclasses through virtual hooks, and
 * these can run before the view is loaded, so an override must cope with widgets that don't exist
 * yet.
 */
#include "Classes/Panels/Effects/Params/QXParamViewController.h"

#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

QXParamViewController::QXParamViewController(std::shared_ptr<QXIPParameter> parameter, QWidget* parent)
    : QXViewController(parent)
    , m_parameter(std::move(parameter))
{
    // No hook runs for this first parameter, so a subclass has to draw its initial state in
    // viewDidLoad.
    observeParameter();
}

QXParamViewController::~QXParamViewController() = default;

void QXParamViewController::setParameter(const std::shared_ptr<QXIPParameter>& parameter)
{
    if (parameter == m_parameter)
        return;
    m_parameter = parameter;
    observeParameter();
    parameterDidChange();
}

void QXParamViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the hook, so a nested call from viewDidLoad returns at once instead of building
    // the widgets twice.
    m_viewLoaded = true;
    viewDidLoad();
}

void QXParamViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QXViewController::showEvent(event);
}

void QXParamViewController::observeParameter()
{
    // Cleared even for a null parameter, so the previous one can no longer call in.
    m_parameterObservers.clear();
    if (!m_parameter)
        return;
    const void* sender = m_parameter.get();
    const std::pair<QString, void (QXParamViewController::*)(const QXNotification&)> table[] = {
        { QXIPParameter::kQXEffectPramaDidChangeOptionalData,
            &QXParamViewController::parameterOptionalDataDidChange },
        { QXIPParameter::kQXEffectParamResetNotification, &QXParamViewController::parameterValueReset },
        { kQXEffectParamDisableNotificationName, &QXParamViewController::parameterDisable },
        { QXIPParameter::kQXEffectParamDidChangeNotification,
            &QXParamViewController::parameterValueDidChange },
    };
    // The registrations are members, so they go with the control.
    for (const auto& entry : table) {
        const auto handler = entry.second;
        // The handlers are virtual, so the member pointer reaches the subclass's override.
        m_parameterObservers.emplace_back(entry.first, sender,
            [this, handler](const QXNotification& notification) { (this->*handler)(notification); });
    }
}
