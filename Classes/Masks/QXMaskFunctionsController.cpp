/*
 * Builds the mask panel on first show and connects its buttons and sliders to the edited layer's
 * mask. A button press looks the mask up at that moment, by way of document, processor and edited
 * layer, and any missing link makes the press do nothing. The sliders work differently:
 * configureSliders() binds them to the mask that is edited when it runs. Paste is enabled by its
 * own rule, the state of the processor's mask pasteboard, so it is checked again after each copy
 * or paste.
 */
#include "Classes/Masks/QXMaskFunctionsController.h"

#include "Classes/Commands/QXDocumentMaskMenus.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXSIntegerFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QGridLayout>
#include <QVBoxLayout>

QXMaskFunctionsController::QXMaskFunctionsController(QWidget* parent)
    : QXViewController(parent)
{ }

QXMaskFunctionsController::~QXMaskFunctionsController() = default;

QXMainModelProtocol* QXMaskFunctionsController::document() const
{
    // A cast across to the protocol; it gives null when there is no main model or it does not
    // implement the protocol, and the callers test for that.
    return dynamic_cast<QXMainModelProtocol*>(mainModel());
}

std::shared_ptr<QXIPLayer> QXMaskFunctionsController::editedLayer() const
{
    auto* model = document();
    const auto processor = model ? model->imageProcessor() : nullptr;
    return processor ? processor->editedLayer() : nullptr;
}

std::shared_ptr<QXLayerMask> QXMaskFunctionsController::editedMask() const
{
    const auto layer = editedLayer();
    // A null here is an ordinary case: no document, no processor, no edited layer, or a layer
    // without a mask.
    return layer ? layer->mask() : nullptr;
}

void QXMaskFunctionsController::showEvent(QShowEvent* event)
{
    // The view is built before the base class handles the show, so the controls exist by then.
    loadViewIfNeeded();
    QXViewController::showEvent(event);
}

void QXMaskFunctionsController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the building starts, so a nested call returns at once and a second layout is
    // never made.
    m_viewLoaded = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    auto* buttons = new QGridLayout;
    // The title serves as the localization key, and the member pointer lets one connect line serve
    // all four buttons. Qt's parent link owns each button.
    const auto makeButton = [this](const QString& title, void (QXMaskFunctionsController::*action)()) {
        auto* button = new QXAbstractButton(this);
        button->setText(QXSLocalization::localizedStringForKey(title));
        QObject::connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
        return button;
    };
    m_btnInvert = makeButton(QStringLiteral("Invert"), &QXMaskFunctionsController::btnInvertPressed);
    m_btnFill = makeButton(QStringLiteral("Fill"), &QXMaskFunctionsController::btnFillPressed);
    m_btnCopy = makeButton(QStringLiteral("Copy"), &QXMaskFunctionsController::btnCopyPressed);
    m_btnPaste = makeButton(QStringLiteral("Paste"), &QXMaskFunctionsController::btnPastePressed);
    buttons->addWidget(m_btnInvert, 0, 0);
    buttons->addWidget(m_btnFill, 0, 1);
    buttons->addWidget(m_btnCopy, 1, 0);
    buttons->addWidget(m_btnPaste, 1, 1);
    column->addLayout(buttons);
    m_sliderViewFeather = new QXZevraneSliderView(this);
    m_sliderViewFeather->setTitle(QXSLocalization::localizedStringForKey(QStringLiteral("Feather")));
    m_sliderViewDensity = new QXZevraneSliderView(this);
    m_sliderViewDensity->setTitle(QXSLocalization::localizedStringForKey(QStringLiteral("Density")));
    column->addWidget(m_sliderViewFeather);
    column->addWidget(m_sliderViewDensity);
    // Both need the widgets made above, so they come last.
    validateBtnPaste();
    configureSliders();
}

void QXMaskFunctionsController::btnPressed(QXAbstractButton* button, const std::function<void()>& action)
{
    // The button is null until the view is loaded; the action still runs then, so the press
    // methods work without a view.
    if (button)
        button->setEnabled(false);
    if (action)
        action();
    if (button) {
        button->setEnabled(true);
        button->setPushed(false);
    }
}

void QXMaskFunctionsController::btnInvertPressed()
{
    btnPressed(m_btnInvert, [this] {
        if (const auto mask = editedMask())
            mask->invertMask();
    });
}

void QXMaskFunctionsController::btnFillPressed()
{
    btnPressed(m_btnFill, [this] {
        if (const auto mask = editedMask())
            mask->fillMask();
    });
}

void QXMaskFunctionsController::btnCopyPressed()
{
    btnPressed(m_btnCopy, [this] {
        auto* model = document();
        // The mask is only tested for presence. copyMask() takes no argument, so the processor
        // itself finds what to copy.
        if (const auto processor = model ? model->imageProcessor() : nullptr; processor && editedMask())
            processor->copyMask();
    });
    // A copy can fill the pasteboard, which is what makes Paste available.
    validateBtnPaste();
}

void QXMaskFunctionsController::btnPastePressed()
{
    btnPressed(m_btnPaste, [this] {
        auto* model = document();
        if (const auto processor = model ? model->imageProcessor() : nullptr; processor && editedMask())
            processor->pasteMask();
    });
    // Paste enables Paste again; it stays only while the pasteboard holds a mask.
    validateBtnPaste();
}

void QXMaskFunctionsController::validateBtnPaste()
{
    if (!m_btnPaste)
        return;
    auto* model = document();
    const auto processor = model ? model->imageProcessor() : nullptr;
    // Without a processor Paste is off.
    m_btnPaste->setEnabled(processor && processor->canReadMaskFromPasteboard());
}

void QXMaskFunctionsController::configureSliders()
{
    const auto mask = editedMask();
    // The slider callbacks hold the mask weakly, so the panel does not keep a removed mask alive.
    // They stay with this mask until configureSliders() runs again.
    std::weak_ptr<QXLayerMask> weak = mask;
    configureSliderView(m_sliderViewDensity, mask ? mask->density() : 0,
        whileAlive(weak, [](const auto& strong, double value) { strong->setDensity(value); }));
    // The formatter changes the number shown, not the slider's value, so the factor of ten below
    // is still needed.
    if (m_sliderViewFeather) {
        auto formatter = std::make_shared<QXSIntegerFormatter>();
        formatter->setMultiplier(qxmaskmenus::kFeatherFormatterMultiplier);
        m_sliderViewFeather->setNumberFormatter(formatter);
    }
    // The mask's feather is ten times the slider's value: a feather of 50 shows as 5.0, and moving
    // the slider to 0.3 stores 3.
    configureSliderView(m_sliderViewFeather, mask ? mask->feather() / 10.0 : 0,
        whileAlive(weak, [](const auto& strong, double value) { strong->setFeather(value * 10.0); }));
}

void QXMaskFunctionsController::configureSliderView(
    QXZevraneSliderView* slider, double value, std::function<void(double)> didChange)
{
    if (!slider)
        return;
    // The value goes in before the new callback, so a setter that reports changes does not write
    // the starting value to the new mask.
    slider->setValue(value);
    slider->setDidChangeBlock(std::move(didChange));
}

QList<QXNotificationObserverRecord> QXMaskFunctionsController::notificationObserversForMainModel()
{
    auto* model = document();
    const auto processor = model ? model->imageProcessor() : nullptr;
    // The record is tied to one processor as its sender, so without a processor there is nothing
    // to observe.
    if (!processor)
        return {};
    return { QXNotificationObserverRecord::instanceWithTarget(this, [this](const QXNotification&) { update(); },
        QXRavxProcessor::kQXImageProcessorDidEndProcessingNotification, processor.get()) };
}
