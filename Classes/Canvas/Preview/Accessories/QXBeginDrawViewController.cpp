/*
 * Shows a centred text label near the bottom of the canvas and lets mouse events pass through to
 * what lies beneath.
 */
#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"

#include <QLabel>
#include <QVBoxLayout>

QXBeginDrawViewController::QXBeginDrawViewController(QWidget* parent)
    : QXBundleViewController(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 32);
    // The stretch takes up the free height and so pushes the label down to the 32 pixel bottom
    // margin.
    layout->addStretch();
    m_messageTextField = new QLabel(this);
    m_messageTextField->setObjectName(QStringLiteral("QXBeginDrawMessage"));
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->setStyleSheet(QStringLiteral(
        "#QXBeginDrawMessage { color: #f0f0f0; background: rgba(20, 20, 20, 190); border-radius: 6px; padding: 6px 14px; }"));
    layout->addWidget(m_messageTextField, 0, Qt::AlignHCenter);
}

void QXBeginDrawViewController::setMessage(const QString& message)
{
    // The text is kept apart from the label, so message() does not depend on the label still
    // existing.
    m_message = message;
    m_messageTextField->setText(message);
}
