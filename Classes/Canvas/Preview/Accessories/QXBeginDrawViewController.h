#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"

#include <QPointer>

class QLabel;

// The hint over the canvas that says how to start: set a clone source, drag a gradient or a circle.
class QXBeginDrawViewController : public QXBundleViewController {
public:
    static inline const QString kCloneSourceMessageKey = QStringLiteral("Click to set the source");
    static inline const QString kGradientMessageKey = QStringLiteral("Click & Drag to draw gradient");
    static inline const QString kRadialMessageKey = QStringLiteral("Click & Drag to draw circle");

    explicit QXBeginDrawViewController(QWidget* parent = nullptr);
    const QString& message() const { return m_message; }
    void setMessage(const QString& message);
    QLabel* messageTextField() const { return m_messageTextField; }

private:
    QString m_message;
    QPointer<QLabel> m_messageTextField;
};
