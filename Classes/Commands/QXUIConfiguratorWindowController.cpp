/*
 * Builds a small window with a message label above an Import and an Export button and passes each
 * click to the shared interface service. The service keeps the outcome as text, which the label
 * shows after each action.
 */
#include "Classes/Commands/QXUIConfiguratorWindowController.h"

#include "Classes/Commands/QXUserInterfaceService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QXUIConfiguratorWindowController::QXUIConfiguratorWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("QXUIConfiguratorWindowController"));
    setWindowTitle(QStringLiteral("UI Rules"));
    auto* layout = new QVBoxLayout(this);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel);
    // The row is made without a parent; addLayout below hands it to the window's layout, which
    // then owns it.
    auto* buttons = new QHBoxLayout;
    auto* importButton = new QPushButton(QStringLiteral("Import"), this);
    auto* exportButton = new QPushButton(QStringLiteral("Export"), this);
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    layout->addLayout(buttons);
    // With `this` as context the connection ends with the window, so the lambda cannot run on a
    // destroyed one.
    connect(importButton, &QPushButton::clicked, this, [this] { onImport(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { onExport(); });
}

void QXUIConfiguratorWindowController::onImport()
{
    QXUserInterfaceService::sharedInstance().importRules();
    updateView();
}

void QXUIConfiguratorWindowController::onExport()
{
    QXUserInterfaceService::sharedInstance().exportRules();
    updateView();
}

// Not called by the constructor, so the label stays empty until the first import, export or
// outside call.
void QXUIConfiguratorWindowController::updateView()
{
    m_messageLabel->setText(QXUserInterfaceService::sharedInstance().exportImportMessage());
}
