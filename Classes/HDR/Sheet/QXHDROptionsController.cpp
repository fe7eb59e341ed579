/*
 * Offers the quick merge switches in the sheet's button row and opens the other options in a
 * popover. It makes the settings object from the stored values and shares it with the popover's
 * controller and the sheet, so a choice in either place reaches the merge. A new list in setUrls()
 * resets the reference index and drops the popover with its controller; the next press of the
 * options button builds them again.
 */
#include "Classes/HDR/Sheet/QXHDROptionsController.h"

#include "Classes/HDR/QXHDRToggleButton.h"
#include "Classes/HDR/Sheet/QXHDRMergeSettingsController.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"

#include <QHBoxLayout>

QXHDROptionsController::QXHDROptionsController()
{
    // The callback reads the member when the button is pressed, not while it is being made, so it
    // finds the finished button.
    m_alignmentButton = qxhdr::makeToggleButton(this, QStringLiteral("Alignment"), [this] { onAlignmentButton(m_alignmentButton); });
    m_toneMappingButton
        = qxhdr::makeToggleButton(this, QStringLiteral("Tone Mapping"), [this] { onToneMappingButton(m_toneMappingButton); });
    // The options button shows the popover while pushed.
    m_optionsButton = qxhdr::makeToggleButton(this, QStringLiteral("Options"), [this] { onOptionButton(m_optionsButton); });
    auto* layout = new QHBoxLayout(this);
    // The bar fits the sheet's button row: no margins of its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_alignmentButton);
    layout->addWidget(m_toneMappingButton);
    layout->addStretch();
    layout->addWidget(m_optionsButton);
}

QXHDROptionsController* QXHDROptionsController::hdrOptionsControllerWithURLs(const QList<QUrl>& urls)
{
    auto* controller = new QXHDROptionsController();
    controller->setUrls(urls);
    controller->viewDidLoad();
    return controller;
}

void QXHDROptionsController::viewDidLoad()
{
    updateUI();
}

// Made on first use. The stored values are the starting point, but the reference index is set anew
// because it only has meaning for the present list.
std::shared_ptr<QXHDRSettings> QXHDROptionsController::hdrSettingsModel()
{
    if (!m_hdrSettingsModel) {
        m_hdrSettingsModel = std::make_shared<QXHDRSettings>(QXHDRSettings::storedSettings());
        m_hdrSettingsModel->setGhostRefImageIdx(middleIndex(m_urls.size()));
        m_hdrSettingsModel->setGhostAmount(QXHDRMergeSettingsController::kAmountLow);
    }
    return m_hdrSettingsModel;
}

void QXHDROptionsController::setHdrSettingsModel(const std::shared_ptr<QXHDRSettings>& settings)
{
    if (settings == m_hdrSettingsModel)
        return;
    m_hdrSettingsModel = settings;
    updateUI();
}

// An unchanged list returns early and so keeps a reference the user has picked. An empty list does
// not take that way out, so the buttons are validated for it too.
void QXHDROptionsController::setUrls(const QList<QUrl>& urls)
{
    if (urls == m_urls && !m_urls.isEmpty())
        return;
    m_urls = urls;
    hdrSettingsModel()->setGhostRefImageIdx(middleIndex(m_urls.size()));
    // The popover's content (its reference menu) was made for the old list.
    if (m_popoverController)
        m_popoverController->closePopover();
    // Deletion waits for the event loop, so the pointer is cleared here at once;
    // hdrSettingsController() then builds a fresh controller for the new list.
    if (m_hdrSettingsController)
        m_hdrSettingsController->deleteLater();
    m_hdrSettingsController = nullptr;
    validateAlignment();
    validateOptionButton();
}

void QXHDROptionsController::updateUI()
{
    const auto settings = hdrSettingsModel();
    m_alignmentButton->setPushed(settings->alignment());
    m_toneMappingButton->setPushed(settings->singleImageToneMapping());
    validateAlignment();
    validateOptionButton();
}

// With 0 or 1 files alignment is hidden and tone mapping shown; from 2 files on it is the reverse.
void QXHDROptionsController::validateAlignment()
{
    // A bracket set offers alignment, a single image tone mapping.
    m_alignmentButton->setHidden(m_urls.size() < 2);
    m_toneMappingButton->setHidden(m_urls.size() > 1);
}

void QXHDROptionsController::onAlignmentButton(QXButton* sender)
{
    hdrSettingsModel()->setAlignment(sender->pushed());
    hdrSettingsModel()->store();
}

void QXHDROptionsController::onToneMappingButton(QXButton* sender)
{
    hdrSettingsModel()->setSingleImageToneMapping(sender->pushed());
    hdrSettingsModel()->store();
}

bool QXHDROptionsController::hasSettingsController() const
{
    return !m_hdrSettingsController.isNull();
}

QXHDRMergeSettingsController* QXHDROptionsController::hdrSettingsController()
{
    if (!m_hdrSettingsController)
        m_hdrSettingsController
            = QXHDRMergeSettingsController::hdrSettingViewControllerWithURLs(m_urls, hdrSettingsModel(), this);
    return m_hdrSettingsController;
}

// A press while the popover is open closes it, so the button works as a switch. Its pushed state
// mirrors the popover, not a setting, and is therefore set by hand on both paths.
void QXHDROptionsController::onOptionButton(QXButton* sender)
{
    if (m_popoverController) {
        m_popoverController->closePopover();
        m_popoverController = nullptr;
        sender->setPushed(false);
        return;
    }
    auto* popover = new QXASuperPopoverController(hdrSettingsController(), window());
    KRCommon::setupPopoverController(popover, QXSuperMenuSettingsApplicationStyle::popoverWithApplicationStyleSettings());
    popover->setBlockMouseMoveEventsForOtherWindows(false);
    // The popover's callback may run when the bar or the button is already gone, so it holds both
    // through guarded pointers and tests each on its own.
    QPointer<QXHDROptionsController> self(this);
    QPointer<QXButton> button(sender);
    popover->setCloseCallback([self, button] {
        if (button)
            button->setPushed(false);
        if (self)
            self->m_popoverController = nullptr;
    });
    m_popoverController = popover;
    sender->setPushed(true);
    popover->presentPopoverFromRect(QRectF(sender->rect()), sender, 48, true);
}

// The middle link for EVs: the popover's controller asks the bar, and the bar asks the sheet.
std::optional<double> QXHDROptionsController::evForURL(const QUrl& url)
{
    return m_delegate ? m_delegate->evForURL(url) : std::nullopt;
}
