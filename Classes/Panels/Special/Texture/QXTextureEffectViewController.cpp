/*
 * Lets the user pick a texture image, flip it and preview it. The effect's parameters hold the
 * state: a click or a chosen file writes a parameter, and the change notification then brings the
 * switches in line and, if the texture or a switch changed, requests a new preview. A preview
 * request takes a number on the main thread, prepares the picture on an operation queue and posts
 * it back, where it is dropped unless its number is still the newest. The switches must be updated
 * first, as a request reads the flips from the buttons.
 */
#include "Classes/Panels/Special/Texture/QXTextureEffectViewController.h"

#include "Classes/Document/QXCommonHelper.h"
#include "Classes/Document/Validation/QXContentValidationService.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Special/Common/QXHistoryCopy.h"
#include "Classes/Panels/Special/Common/QXOpenFilePanel.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXUIImageView.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "Platform/QXRunLoop.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "ravx/io/DecodedImage.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kButtonRow = 26;
constexpr int kSliderRow = 38;
constexpr int kPreviewHeight = 64;
} // namespace

// Held through a shared pointer that each queued operation copies, so an operation still running
// when the controller is destroyed writes to live memory. The preview is kept unmirrored, which
// lets a flip reuse it without decoding the file again.
struct QXTextureEffectViewController::PreviewCache {
    QImage preview;
    QString lastPath;
};

QXTextureEffectViewController::QXTextureEffectViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
    , m_previewCache(std::make_shared<PreviewCache>())
{ }

QXTextureEffectViewController::~QXTextureEffectViewController()
{
    // The queue exists only once a preview has been prepared, hence the test.
    if (m_updateTextureQueue)
        m_updateTextureQueue->cancelAllOperations();
}

QSizeF QXTextureEffectViewController::preferredContentSize() const
{
    // The rows add up to 26 + 64 + 8 + 2 * 38 + 26 + 12 = 212; a row added in viewDidLoad has to
    // be added here too.
    return { 0, double(kButtonRow + kPreviewHeight + 8 + 2 * kSliderRow + kButtonRow + 12) };
}

void QXTextureEffectViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 8);
    m_chooseTextureButton = new QXAbstractButton(this);
    m_chooseTextureButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Choose Texture...")));
    m_chooseTextureButton->setFixedHeight(kButtonRow - 4);
    connect(m_chooseTextureButton, &QAbstractButton::clicked, this, [this] {
        // Stays pushed while the file sheet is open; the sheet's callback in onChooseTexture
        // releases it.
        m_chooseTextureButton->setPushed(true);
        onChooseTexture();
    });
    column->addWidget(m_chooseTextureButton);

    auto* previewRow = new QHBoxLayout;
    m_textureView = new QXUIImageView(this);
    m_textureView->setFixedHeight(kPreviewHeight);
    m_textureView->setMinimumWidth(kPreviewHeight);
    m_textureView->setPassesTouchesThrough(true);
    previewRow->addWidget(m_textureView, 1);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0); // a busy indicator
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 6);
    m_progress->hide();
    previewRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    column->addLayout(previewRow);

    const auto container = [this, column] {
        auto* c = new QXContainer(this);
        c->setFixedHeight(kSliderRow);
        column->addWidget(c);
        return c;
    };
    m_amountContainer = container();
    m_zoomContainer = container();

    auto* toggles = new QHBoxLayout;
    const auto toggle = [this, toggles](const QString& title, void (QXTextureEffectViewController::*pressed)()) {
        auto* button = new QXAbstractButton(this);
        button->setText(QXSLocalization::localizedStringForKey(title));
        button->setFixedHeight(kButtonRow - 4);
        connect(button, &QAbstractButton::clicked, this, [this, button, pressed] {
            // Flipped before the handler runs, because togglePressed reads the new pushed state to
            // decide which value to write.
            button->setPushed(!button->pushed());
            (this->*pressed)();
        });
        toggles->addWidget(button);
        return button;
    };
    m_keepAspectRatioButton = toggle(QStringLiteral("Keep Aspect"), &QXTextureEffectViewController::keepAspectRatioPressed);
    m_flipHButton = toggle(QStringLiteral("Flip H"), &QXTextureEffectViewController::flipHPressed);
    m_flipVButton = toggle(QStringLiteral("Flip V"), &QXTextureEffectViewController::flipVPressed);
    column->addLayout(toggles);

    // Comes before updateTextureImage so that the switches already show the effect's values when
    // the preview reads its flips from them.
    configureView();
    showPreview(QImage());
    updateTextureImage();
}

void QXTextureEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXCustomEffectViewController::setViewModel(viewModel);
    const auto effect = viewModel ? viewModel->effect() : nullptr;
    // A new view model around the same effect needs no rebuilding. Before the view is loaded
    // configureView returns without recording the effect, and viewDidLoad does that work later.
    if (effect.get() != m_configuredEffect) {
        configureView();
        updateTextureImage();
    }
}

void QXTextureEffectViewController::configureView()
{
    // setViewModel can arrive before viewDidLoad has made the containers.
    if (!isViewLoaded() || !m_amountContainer)
        return;
    const auto model = viewModel();
    // Kept only as an identity to compare in setViewModel; it does not keep the effect alive and
    // is not dereferenced.
    m_configuredEffect = model ? model->effect().get() : nullptr;
    configureContainer(m_amountContainer, QStringLiteral("Amount"));
    configureContainer(m_zoomContainer, QStringLiteral("Zoom"));
    updateUI();
}

void QXTextureEffectViewController::updateUI()
{
    // Sliders follow their parameters themselves; the switches read "on" for any value whose
    // integer part is not 0.
    const auto on = [this](const QString& identifier) {
        // A missing parameter reads as off. The 10 written by togglePressed reads as on, while 0.9
        // truncates to 0 and reads as off.
        const auto parameter = paramDict().value(identifier);
        return parameter && qint64(std::trunc(parameter->value())) != 0;
    };
    if (m_keepAspectRatioButton) {
        m_keepAspectRatioButton->setPushed(on(kKeepAspectRatio));
        m_flipHButton->setPushed(on(kFlipH));
        m_flipVButton->setPushed(on(kFlipV));
    }
}

void QXTextureEffectViewController::effectViewModelEffectParameterDidChange(QXEffectViewModel* model, const QVariantMap& info)
{
    QXCustomEffectViewController::effectViewModelEffectParameterDidChange(model, info);
    // Must precede updateTextureImage: if FlipH goes from 10 to 0, this releases the button, and
    // the preview request then reads the flip as off.
    updateUI();
    const auto parameter
        = info.value(QXIPEffect::kQXChangedParameterUserInfoKey).value<std::shared_ptr<QXIPParameter>>();
    if (!parameter)
        return;
    // Amount and Zoom are left out, so dragging a slider does not request a preview.
    static const QStringList previewed { kTextureParameter, kKeepAspectRatio, kFlipH, kFlipV };
    if (previewed.contains(parameter->identifier()))
        updateTextureImage();
}

void QXTextureEffectViewController::effectViewModelEffectDidResetParams(QXEffectViewModel*)
{
    // Applies the setting again after a reset. A slider that does not exist yet, or a controller
    // of another class, is skipped.
    for (const char* identifier : { "Amount", "Zoom" })
        if (auto* slider = dynamic_cast<QXContinuousParamViewController*>(
                paramViewControllerForIdentifier(QString::fromLatin1(identifier)));
            slider && slider->sliderView())
            slider->sliderView()->setHidesValueAtDefault(true);
}

void QXTextureEffectViewController::togglePressed(QXAbstractButton* button, const QString& identifier)
{
    // Only the parameter is written here; the preview follows from
    // effectViewModelEffectParameterDidChange.
    if (const auto parameter = paramDict().value(identifier); parameter && button)
        parameter->setValue(button->pushed() ? 10 : 0);
}

std::shared_ptr<QXHistoryManagerProtocol> QXTextureEffectViewController::historyManager()
{
    // The document's history comes first and the layer's is the fallback. The result can be null,
    // in which case callers work with the file at its own path.
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    if (auto history = document ? document->historyManager() : nullptr)
        return history;
    const auto model = viewModel();
    const auto layer = model ? model->layer() : nullptr;
    return layer ? layer->historyManager() : nullptr;
}

// ---- choosing

QFileDialog* QXTextureEffectViewController::onChooseTexture()
{
    // Holds the last accepted file as URL text, not its folder; startDirectoryForLocation turns it
    // into the place to open.
    const QString stored = QXUserDefaults::standard().stringForKey(kQXTextureParamDirURL);
    QPointer<QXTextureEffectViewController> guard(this);
    return qxopenfilepanel::beginSheet(this,
        QXSLocalization::localizedStringForKey(QStringLiteral("Choose Texture")),
        QXCommonHelper::allowedExtensionsForDocumentType(QStringLiteral("ImageType")),
        qxopenfilepanel::startDirectoryForLocation(stored),
        whileAlive(guard, [](auto* self, std::optional<QString> path) {
            // No path means nothing was chosen: the texture stays as it is, but the button below
            // is released either way.
            if (path)
                self->chooseTextureWithPath(*path);
            if (self->m_chooseTextureButton)
                self->m_chooseTextureButton->setPushed(false);
        }));
}

bool QXTextureEffectViewController::chooseTextureWithPath(const QString& path)
{
    // The parameter and the remembered location are written last, so any refusal leaves both as
    // they were. Only the size check queues an alert here; a missing parameter or a failed copy
    // just returns false.
    const auto parameter = paramDict().value(kTextureParameter);
    if (!parameter)
        return false;
    // The size is checked before the file is copied, so a refused image leaves no copy behind.
    const QSizeF size = QXImageUtils::sizeForImageWithPath(path);
    // A picture past the engine's decode limits could never be drawn: refused here, not left to
    // a render that silently changes nothing.
    const bool tooLarge = !size.isEmpty() && !ravx::acceptableImageSize(qint64(size.width()), qint64(size.height()));
    // An empty size stands for a file that could not be read and is kept out of tooLarge, so it
    // gets the "could not be opened" text. A readable size that is refused without being too large
    // gets the too-small text.
    if (!QXContentValidationService::isValidImageSize(size) || tooLarge) {
        QPointer<QXTextureEffectViewController> guard(this);
        const bool unreadable = size.isEmpty();
        // The alert waits for the next pass, after this method has returned, so the lambda carries
        // its own copies of the path and flags. The guard drops the alert if the panel is gone by
        // then.
        qxrunloop::performOnNextPass(whileAlive(guard, [unreadable, tooLarge, path](auto* self) {
            const QString ok = QXSLocalization::localizedStringForKey(QStringLiteral("OK"));
            if (tooLarge)
                QXAlert::beginSheetModalForWindow(self->window(),
                    QXSLocalization::localizedStringForKey(QStringLiteral("The image \"%1\" is too large."))
                        .arg(QFileInfo(path).fileName()),
                    QXSLocalization::localizedStringForKey(
                        QStringLiteral("A texture may have at most %1 megapixels and %2 pixels a side."))
                        .arg(ravx::maxDecodePixels() / 1000000)
                        .arg(ravx::kMaxDecodeSide),
                    { ok });
            else if (unreadable)
                QXAlert::beginSheetModalForWindow(self->window(),
                    QXSLocalization::localizedStringForKey(
                        QStringLiteral("The image \"%1\" could not be opened."))
                        .arg(QFileInfo(path).fileName()),
                    QString(), { ok });
            else
                QXAlert::beginSheetModalForWindow(self->window(),
                    KRCommon::messageTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString()),
                    KRCommon::informativeTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString()),
                    { ok });
        }));
        return false;
    }
    // Without a history manager no copy is needed and the file is used directly; with one, a
    // failed copy refuses the texture.
    if (const auto history = historyManager(); history && !qxhistorycopy::copyOfFile(*history, path))
        return false;
    // Stores the path as chosen, not that of the history's copy; updateTextureImage looks up the
    // copy each time it needs one.
    parameter->setOptionalData(QVariant(path), QXIPParameter::OptionalDataFilePath);
    QXUserDefaults::standard().setValue(kQXTextureParamDirURL, QUrl::fromLocalFile(path).toString());
    return true;
}

// ---- the preview

QXOperationQueue* QXTextureEffectViewController::updateTextureQueue()
{
    // Made on first use, so a panel that never has a texture to show never creates a queue.
    if (!m_updateTextureQueue)
        m_updateTextureQueue = std::make_unique<QXOperationQueue>(QStringLiteral("QXTextureEffectPreview"));
    return m_updateTextureQueue.get();
}

void QXTextureEffectViewController::showProgress()
{
    // The bar is touched only when the count goes from 0 to 1, and in hideProgress only when it
    // returns to 0.
    if (++m_progressRequestsCount == 1 && m_progress)
        m_progress->show();
}

void QXTextureEffectViewController::hideProgress()
{
    // A surplus call is ignored, so the count never drops below 0 and the next showProgress still
    // starts from 0.
    if (m_progressRequestsCount < 1)
        return;
    if (--m_progressRequestsCount == 0 && m_progress)
        m_progress->hide();
}

void QXTextureEffectViewController::showPreview(const QImage& image)
{
    // Recorded before the view is tested and before scaling, so shownPreview gives the full
    // picture even when there is no view to draw it.
    m_shownPreview = image;
    if (!m_textureView)
        return;
    if (image.isNull()) {
        m_textureView->setImage(QPixmap());
        return;
    }
    // The picture is fitted inside the box with its proportions kept: 200 x 100 in a 240 x 64 view
    // becomes 128 x 64. A view without a size yet counts as 64 x 64.
    const QSize box = m_textureView->size().isEmpty() ? QSize(kPreviewHeight, kPreviewHeight) : m_textureView->size();
    m_textureView->setImage(QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void QXTextureEffectViewController::updateTextureImage()
{
    const auto parameter = paramDict().value(kTextureParameter);
    const auto data = parameter ? parameter->optionalData() : nullptr;
    // Optional data of another type is not a path and is treated as no texture.
    QString path = data && parameter->optionalDataType() == QXIPParameter::OptionalDataFilePath ? data->toString() : QString();
    // Every request takes the place of the one before: an older answer is never shown.
    const quint64 generation = ++m_previewGeneration;
    if (path.isEmpty()) {
        // The operation's answer can no longer lower the count, as its number is now old, so the
        // loop below brings the count to 0 itself.
        if (m_updateTextureOperation)
            m_updateTextureOperation->cancel();
        showPreview(QImage());
        while (m_progressRequestsCount > 0)
            hideProgress();
        return;
    }
    if (!m_textureView || m_textureView->width() <= 0 || m_textureView->height() <= 0)
        return;
    // Only the newest request is counted, so a request cancelled before it ran never keeps
    // the indicator on.
    if (m_progressRequestsCount == 0)
        showProgress();
    const auto history = historyManager();
    // The copy's path replaces the chosen one from here on, both as the file to decode and as the
    // cache key. If the copy fails, the original file is previewed.
    if (history)
        path = qxhistorycopy::copyOfFile(*history, path).value_or(path);
    // An operation that is already running may still finish; its answer is then stopped by the
    // generation test.
    if (m_updateTextureOperation)
        m_updateTextureOperation->cancel();
    // The longer side of the view limits the thumbnail: a 240 x 64 view asks for 240.
    const double side = std::max(m_textureView->width(), m_textureView->height());
    // The flips are copied here as plain values because widgets may be read only on the main
    // thread.
    const bool flipH = m_flipHButton && m_flipHButton->pushed();
    const bool flipV = m_flipVButton && m_flipVButton->pushed();
    QPointer<QXTextureEffectViewController> guard(this);
    m_updateTextureOperation = updateTextureQueue()->addOperation(
        [guard, cache = m_previewCache, path, side, flipH, flipV, generation] {
            QImage result;
            // Decodes only for a new path or when the last attempt gave no picture, so a failed
            // file is tried again. The cache has no lock and relies on the queue running one
            // operation at a time.
            if (!(cache->lastPath == path && !cache->preview.isNull())) {
                cache->preview = QXImageUtils::thumbnailJPEGFromImageAtPath(path, side);
                cache->lastPath = path;
            }
            if (!cache->preview.isNull())
                result = cache->preview.mirrored(flipH, flipV);
            qxdispatch::asyncMain(whileAlive(guard, [path, result, generation](auto* self) {
                // With request 5 still running when request 6 starts, answer 5 leaves here and
                // does not touch the indicator, which stays on until answer 6 calls hideProgress.
                if (generation != self->m_previewGeneration)
                    return;
                const auto history = self->historyManager();
                // The history must still name this very path for the texture, otherwise the
                // preview is emptied. Without a history the path is compared with itself and the
                // picture is shown.
                const auto cached = history ? history->cachedPathForTextureWithPath(path) : std::optional<QString>(path);
                self->showPreview(cached && *cached == path ? result : QImage());
                self->hideProgress();
            }));
        });
}
