#pragma once

#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

class QXIPParameter;

// The control of one parameter of an effect. It keeps no value: it writes through the
// parameter's setValue (which registers the undo step and announces the change) and
// redraws from the parameter's notifications. Its widgets are made when the view first
// loads (first show, or loadViewIfNeeded); subclasses react through the hooks.
class QXParamViewController : public QXViewController {
public:
    // Posted by the effect panel with the parameter as object; the boolean under the key
    // says whether the parameter's control is disabled.
    static inline const QString kQXEffectParamDisableNotificationName
        = QStringLiteral("QXEffectParamDisableNotificationName");
    static inline const QString kQXParameterUserInfo = QStringLiteral("kQXParameterUserInfo");

    explicit QXParamViewController(std::shared_ptr<QXIPParameter> parameter, QWidget* parent = nullptr);
    ~QXParamViewController() override;

    std::shared_ptr<QXIPParameter> parameter() const { return m_parameter; }
    // Another parameter (by identity) moves the observation and calls parameterDidChange.
    void setParameter(const std::shared_ptr<QXIPParameter>& parameter);

    std::function<void(bool)> highlightedCallback() const { return m_highlightedCallback; }
    virtual void setHighlightedCallback(std::function<void(bool)> callback)
    {
        m_highlightedCallback = std::move(callback);
    }

    // Width 0: the host decides.
    virtual QSizeF preferredContentSize() const { return { 0, 0 }; }
    // The height a host gives the control's row: its preferred height when it states one,
    // else what its view asks for.
    double rowHeight() const
    {
        const double preferred = preferredContentSize().height();
        return preferred > 0 ? preferred : sizeHint().height();
    }

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

protected:
    virtual void viewDidLoad() { }
    virtual void parameterOptionalDataDidChange(const QXNotification&) { }
    virtual void parameterValueReset(const QXNotification&) { }
    virtual void parameterDisable(const QXNotification&) { }
    virtual void parameterValueDidChange(const QXNotification&) { }
    virtual void parameterDidChange() { }

    void showEvent(QShowEvent* event) override;

private:
    void observeParameter();

    std::shared_ptr<QXIPParameter> m_parameter;
    std::function<void(bool)> m_highlightedCallback;
    std::vector<QXNotificationObserver> m_parameterObservers;
    bool m_viewLoaded = false;
};
