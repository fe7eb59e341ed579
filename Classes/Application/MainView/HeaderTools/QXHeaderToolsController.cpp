/*
 * Builds a row of three toggle tabs with two small labels beside them and keeps both in step with
 * the open document. A click flips one flag on the document's app state and then rereads the
 * flags, so a button shows what the state holds and not merely that it was pressed. Notifications
 * from the app state and the image processor lead to the same two refresh methods,
 * updateButtonState and updateLabels. The document is held weakly and locked afresh by the methods
 * that read it; without one the tabs come up unpushed and the labels are left alone.
 */
#include "Classes/Application/MainView/HeaderTools/QXHeaderToolsController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double kFactsFontSize = 9;

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

// The buttons must exist before the closing updateUI, which uses them without a null check. No
// model is set yet, so that call only clears the tabs.
QXHeaderToolsController::QXHeaderToolsController()
{
    auto* row = new QHBoxLayout(this);
    // Tight, so a five-digit size reads whole beside the three tabs in the panel's width.
    row->setContentsMargins(4, 4, 6, 4);
    row->setSpacing(2);
    // Makes one tab, appends it to the row and ties its click to a member function, so the order
    // of the calls is the order in the row.
    const auto toggle = [this, row](const QString& title, void (QXHeaderToolsController::*action)()) {
        auto* button = new QXButton(this);
        button->setText(localized(title));
        button->setFocusPolicy(Qt::NoFocus);
        // A tab's title reads whole: the size and depth give way first.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
        row->addWidget(button);
        return button;
    };
    m_histogramButton = toggle(QStringLiteral("Histogram"), &QXHeaderToolsController::onHistogramButton);
    m_layersButton = toggle(QStringLiteral("Layers"), &QXHeaderToolsController::onLayersButton);
    m_infoButton = toggle(QStringLiteral("Info"), &QXHeaderToolsController::onInfoButton);
    // The stretch takes the spare width and pushes the size and depth to the far end of the row.
    row->addStretch(1);
    // Size over depth, right-aligned in a smaller type, so both fit beside the tabs.
    auto* facts = new QVBoxLayout;
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(0);
    m_sizeLabel = new QLabel(this);
    m_bitsLabel = new QLabel(this);
    for (QLabel* label : { m_sizeLabel, m_bitsLabel }) {
        label->setFont(QXFonts::systemFont(kFactsFontSize));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        facts->addWidget(label);
    }
    row->addLayout(facts);
    updateUI();
}

// The painter is a temporary that ends with its statement, so it is no longer active on the widget
// when the base class paints over the fill.
void QXHeaderToolsController::paintEvent(QPaintEvent* event)
{
    if (const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey); background.isValid())
        QPainter(this).fillRect(rect(), background);
    QXViewController::paintEvent(event);
}

// m_model is set first so that notificationObserversForMainModel, which reads it, sees the new
// document if the base class asks for the observers during its call.
void QXHeaderToolsController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_model = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    updateUI();
}

// The app-state records are tied to this document's state as the sender, while the processor
// records pass a null sender. updateLabels takes its figures from its own document, whoever
// posted.
QList<QXNotificationObserverRecord> QXHeaderToolsController::notificationObserversForMainModel()
{
    const auto document = m_model.lock();
    if (!document)
        return {};
    const void* state = document->appState().get();
    const auto record = [this](const QString& name, const void* sender, void (QXHeaderToolsController::*handler)()) {
        return QXNotificationObserverRecord::instanceWithTarget(
            this, [this, handler](const QXNotification&) { (this->*handler)(); }, name, sender);
    };
    return {
        record(QXAppStateService::kQXToolbarUpdateNotification, state, &QXHeaderToolsController::updateButtonState),
        record(QXAppStateService::kQXAppStateShowInfoChangeNotification, state, &QXHeaderToolsController::updateButtonState),
        record(QXAppStateService::kQXPreviewConfigureOriginalImageNotification, state, &QXHeaderToolsController::updateLabels),
        record(QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange, nullptr, &QXHeaderToolsController::updateLabels),
        record(QXRavxProcessor::kQXImageProcessorImageOrientationDidChange, nullptr, &QXHeaderToolsController::updateLabels),
    };
}

void QXHeaderToolsController::updateUI()
{
    updateButtonState();
    if (!m_model.expired())
        updateLabels();
}

// A missing document or state counts as false for the three flags.
void QXHeaderToolsController::updateButtonState()
{
    const auto document = m_model.lock();
    const auto state = document ? document->appState() : nullptr;
    m_histogramButton->setPushed(state && state->histogramVisible());
    m_layersButton->setPushed(state && state->layersVisible());
    m_infoButton->setPushed(state && state->isImageInfoAvailable());
}

// The closing refresh sets the button right at once, without waiting for a notification, and also
// runs when there was no state to change.
void QXHeaderToolsController::onHistogramButton()
{
    const auto document = m_model.lock();
    if (const auto state = document ? document->appState() : nullptr)
        state->setHistogramVisible(!state->histogramVisible());
    updateButtonState();
}

void QXHeaderToolsController::onLayersButton()
{
    const auto document = m_model.lock();
    if (const auto state = document ? document->appState() : nullptr)
        state->setLayersVisible(!state->layersVisible());
    updateButtonState();
}

void QXHeaderToolsController::onInfoButton()
{
    const auto document = m_model.lock();
    if (const auto state = document ? document->appState() : nullptr)
        state->setImageInfoAvailable(!state->isImageInfoAvailable(), true);
    updateButtonState();
}

// A depth of 16 in the properties is returned with no further lookup. An absent or non-numeric
// value converts to 0, which is what lets the next source be tried. Without a document or an
// original path the answer is 0.
quint64 QXHeaderToolsController::bitDepth() const
{
    const auto document = m_model.lock();
    if (!document)
        return 0;
    const QString path = document->originalImagePath();
    if (path.isEmpty())
        return 0;
    qint64 depth = 0;
    if (const auto properties = document->imageProperties())
        depth = properties->value(qximageproperty::Depth).toLongLong();
    if (depth == 0)
        if (const auto processor = document->imageProcessor())
            if (const auto exif = processor->exifInfo())
                depth = exif->bitsPerSample();
    if (depth <= 0) {
        // The history manager may be null, and the lookup may find nothing or an empty path; in
        // each case the original path is read instead.
        const auto history = document->historyManager();
        const auto cached = history ? history->cachedPathForTextureWithPath(path) : std::nullopt;
        depth = QXImageUtils::colorDepthAtPath(cached && !cached->isEmpty() ? *cached : path);
    }
    // Clamped before the cast, since -1 turned straight into a quint64 would read as
    // 18446744073709551615.
    return quint64(std::max<qint64>(depth, 0));
}

void QXHeaderToolsController::updateLabels()
{
    const auto document = m_model.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor || !processor->isLoaded())
        return;
    // The size as the picture shows: a quarter turn (orientations 5 to 8) swaps the sides.
    const quint64 orientation = processor->orientation();
    // With orientation 6 a 4000 by 3000 image reads as 3000 x 4000 px; with orientation 3 the
    // sides stay as they are.
    const QSizeF size = orientation >= 5 && orientation <= 8 ? processor->imageSize().transposed() : processor->imageSize();
    m_sizeLabel->setText(QStringLiteral("%1 x %2 px").arg(qulonglong(size.width())).arg(qulonglong(size.height())));
    // A width or height of zero or below hides the label, and the next proper size brings it back.
    m_sizeLabel->setHidden(size.isEmpty());
    m_bitsLabel->setText(QStringLiteral("%1-bit").arg(bitDepth()));
}
