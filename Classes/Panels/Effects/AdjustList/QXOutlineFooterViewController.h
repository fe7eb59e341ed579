#pragma once

#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerEffectsAmountViewController.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>

class QXContainer;

// The last row of the filters list: the "Filters Amount" slider of the active layer, made
// anew whenever the active layer changes.
class QXOutlineFooterViewController : public QXViewController {
public:
    static constexpr int kHeight = 56;

    explicit QXOutlineFooterViewController(QWidget* parent = nullptr);
    ~QXOutlineFooterViewController() override;

    QXContainer* amountContainer() const { return m_amountContainer; }
    QXLayerEffectsAmountViewController* amountViewController() const { return m_amountViewController.data(); }

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void fillWithModel();
    QSize sizeHint() const override { return { 240, kHeight }; }

protected:
    // Opaque: a list scrolled by blitting would otherwise leave the rows that passed under it.
    void paintEvent(QPaintEvent* event) override;

private:
    void observeProcessor();

    QXContainer* m_amountContainer;
    QPointer<QXLayerEffectsAmountViewController> m_amountViewController;
    QXNotificationObserver m_processorObserver;
    const void* m_observedProcessor = nullptr;
};
