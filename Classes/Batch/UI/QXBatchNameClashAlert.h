#pragma once

#include "Classes/Batch/QXBatchNameClashPrompt.h"

#include <QPointer>
#include <QWidget>

// The name-clash question as a modal alert over the batch window, with "Apply to all".
class QXBatchNameClashAlert : public QXBatchNameClashPromptProtocol {
public:
    explicit QXBatchNameClashAlert(QWidget* window) : m_window(window) {}
    Result askAboutExistingName(const QString& name) override;

private:
    QPointer<QWidget> m_window;
};
