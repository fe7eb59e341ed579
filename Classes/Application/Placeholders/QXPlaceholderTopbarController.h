/*
 * Declares a top bar made of a single label whose text follows the main model's document.
 */
#pragma once

#include "Classes/Service/Services/QXTopbarProtocol.h"
#include "Platform/QXNotificationObserver.h"

#include <QLabel>
#include <QPointer>

#include <vector>

class QXMainModelProtocol;

// The top bar until the real one registers: the document's name across the bar.
class QXPlaceholderTopbarController : public QXTopbarProtocol {
public:
    QXPlaceholderTopbarController();
    ~QXPlaceholderTopbarController() override;
    QWidget* view() override { return m_label.data(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    QString title() const { return m_label ? m_label->text() : QString(); }

private:
    void refresh();

    // A parent widget may delete the label before this controller goes, so title and refresh check
    // it and an absent label gives an empty title.
    QPointer<QLabel> m_label;
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::vector<QXNotificationObserver> m_observers;
};
