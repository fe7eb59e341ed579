/*
 * Keeps a single button enabled in step with the filter count of the current document's processor
 * view model. A new document and a replaced view model both lead to setImageProcessorModel, which
 * moves the observer registration and refreshes the button; a changed filter count refreshes the
 * button alone. A click runs through createNewPreset to QXPresetHelpers with the processor's
 * active layer. The document and the view model are held weakly, so each use locks them first.
 */
#include "Classes/Presets/QXSaveAsPresetViewController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QHBoxLayout>
#include <QPainter>

QXSaveAsPresetViewController::QXSaveAsPresetViewController(QWidget* parent)
    : QXViewController(parent)
{
    setObjectName(QStringLiteral("QXSaveAsPresetViewController"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    m_saveButton = new QXButton(this);
    m_saveButton->setText(QXSLocalization::localizedStringForKey(kSaveButtonTitle));
    m_saveButton->setFocusPolicy(Qt::NoFocus);
    m_saveButton->setEnabled(false);
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { onSaveButton(); });
    layout->addWidget(m_saveButton);
}

QXSaveAsPresetViewController::~QXSaveAsPresetViewController()
{
    // The view model can outlive this panel, so the registration has to be withdrawn here. If the
    // model went first, lock() gives null and nothing is left to remove.
    if (const auto model = m_imageProcessorModel.lock())
        model->removeObserver(this);
}

void QXSaveAsPresetViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    if (mainModel == m_document.lock())
        return;
    // Stored before the rest because imageProcessorModelDidChange reads m_document to find the
    // view model.
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    setImageProcessorModel(mainModel ? mainModel->imageProcessorWrapper() : nullptr);
}

QList<QXNotificationObserverRecord> QXSaveAsPresetViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records;
    // Bound to this document as sender; without a document just the base class's records are
    // returned.
    if (QObject* document = mainModel())
        records << QXNotificationObserverRecord::instanceWithTarget(
            this, [this](const QXNotification&) { imageProcessorModelDidChange(); },
            QXDocumentNotification::didChangeImageProcessorWrapper(), document);
    return records + QXViewController::notificationObserversForMainModel();
}

void QXSaveAsPresetViewController::imageProcessorModelDidChange()
{
    const auto document = m_document.lock();
    setImageProcessorModel(document ? document->imageProcessorWrapper() : nullptr);
}

void QXSaveAsPresetViewController::setImageProcessorModel(const std::shared_ptr<QXImageProcessorViewModel>& model)
{
    const auto held = m_imageProcessorModel.lock();
    // A null model is let through on purpose: the held one may already have expired, and the
    // button still has to be disabled.
    if (model && model == held)
        return;
    // The old model is left before the new one is joined; otherwise a count change in the replaced
    // model would still set the button.
    if (held)
        held->removeObserver(this);
    m_imageProcessorModel = model;
    if (model)
        model->addObserver(this);
    fillWithModel(model.get());
}

void QXSaveAsPresetViewController::fillWithModel(QXImageProcessorViewModel* model)
{
    m_saveButton->setEnabled(model && model->filtersCount() != 0);
}

void QXSaveAsPresetViewController::onSaveButton()
{
    createNewPreset(m_saveButton);
}

void QXSaveAsPresetViewController::createNewPreset(QWidget* sender)
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    // The click reads the document afresh, and either it or its processor may be gone by then.
    if (!processor)
        return;
    QXPresetHelpers::create(sender, processor->activeIPLayer(), processor);
}

void QXSaveAsPresetViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    painter.fillRect(rect(), background.isValid() ? background : palette().color(QPalette::Window));
}
