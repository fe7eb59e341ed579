#pragma once

#include "Classes/Application/MainView/RightPanel/QXOptionControllersFactory.h"
#include "Classes/Service/Services/QXOptionSegmentProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>

#include <memory>

class QXBlurView;

// The strip above the canvas with the options of the mode in force. It fades
// out when a mode change is checked and, once the new mode is entered, fades
// in that mode's option bar from the factory; the transit waits for each fade.
class QXOptionSegmentViewController : public QXViewController, public QXOptionSegmentProtocol {
public:
    QXOptionSegmentViewController();
    ~QXOptionSegmentViewController() override;

    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    void hide();
    void show();

    QXContainerProtocol* currentContainer() const { return m_currentContainer.get(); }
    const QXOptionControllersFactory& factory() const { return m_factory; }
    QXBlurView* blurView();
    QColor backgroundColor() const override;
    QColor borderColor() const override;

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::weak_ptr<QXMainModelProtocol> m_document;
    std::shared_ptr<QXContainerProtocol> m_currentContainer;
    QPointer<QXBlurView> m_blurView;
    QXOptionControllersFactory m_factory;
};
