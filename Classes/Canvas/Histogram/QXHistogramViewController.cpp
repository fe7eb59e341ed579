/*
 * Runs the histogram panel: it feeds the document's processed thumbnail to the histogram view and
 * lays clip buttons, a dimming layer and a bar of number cells around it. A click on a clip button
 * is written to the app state; the app state's notification is what carries the flag on to the
 * image processor, and the processor's notification brings the buttons in line with it. The
 * document is held weakly, so the methods that need it lock it first and cope with its absence.
 * Observers are bound to the current processor and are registered anew when it is replaced.
 */
#include "Classes/Canvas/Histogram/QXHistogramViewController.h"

#include "Classes/Canvas/Histogram/QXHistogramView.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXBackgroundView.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMargin = 6;
constexpr int kButtonSide = 16;
const QColor kDefaultBackground(0x1e, 0x1e, 0x1e);

// The clip buttons' marks: a corner triangle, dark for shadows, light for highlights.
QPixmap clipPictogram(bool highlights)
{
    constexpr int side = 10;
    // 20 by 20 pixels at ratio 2, so the path below is written in 10 point coordinates and stays
    // sharp on dense screens.
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The right angle sits in the top right corner for highlights and in the top left for shadows,
    // matching where layoutViews puts the buttons.
    if (highlights) {
        path.moveTo(side, 0);
        path.lineTo(side, side);
        path.lineTo(0, 0);
    } else {
        path.moveTo(0, 0);
        path.lineTo(side, 0);
        path.lineTo(0, side);
    }
    path.closeSubpath();
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    painter.setBrush(highlights ? QColor(Qt::white) : QColor(20, 20, 20));
    painter.drawPath(path);
    return pixmap;
}

} // namespace

QXHistogramViewController::QXHistogramViewController()
{
    setObjectName(QStringLiteral("QXHistogramViewController"));
    setFixedHeight(kPanelHeight);
    m_backgroundView = new QXBackgroundView(this);
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // A missing or unreadable colour entry comes out invalid and falls back to the built-in dark
    // grey.
    m_backgroundView->setBackgroundColor(background.isValid() ? background : kDefaultBackground);

    m_histogramView = new QXHistogramView(this);

    m_dimmingView = new QWidget(this);
    // The layer covers the histogram exactly; letting the mouse through keeps clicks reaching the
    // histogram while it is dimmed.
    m_dimmingView->setAttribute(Qt::WA_TransparentForMouseEvents);
    qxview::setColor(m_dimmingView, QColor(0, 0, 0, 110));
    m_dimmingView->hide();

    m_numbersBarView = new QXNumbersBarView(this);
    m_numbersBarView->setDelegate(this);

    const auto makeButton = [this](bool highlights, void (QXHistogramViewController::*action)()) {
        auto* button = new QXAbstractButton(this);
        button->setObjectName(
            highlights ? QStringLiteral("highlightsClipButton") : QStringLiteral("shadowsClipButton"));
        button->setPictogram(clipPictogram(highlights));
        button->setBordered(false);
        button->setBackgroundColors(Qt::transparent, QColor(255, 255, 255, 30), QColor(0x2a, 0x6f, 0xd6));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kButtonSide, kButtonSide);
        connect(button, &QAbstractButton::clicked, this, [this, button, action] {
            // Flipped before the action runs, because the toggle methods read pushed() to learn
            // which value to send.
            button->setPushed(!button->pushed());
            (this->*action)();
        });
        // Starts invisible; validateClippingButtons decides later when the button shows.
        qxview::setAlphaValue(button, 0);
        return button;
    };
    m_shadowsClipButton = makeButton(false, &QXHistogramViewController::toggleShadowsPeak);
    m_highlightsClipButton = makeButton(true, &QXHistogramViewController::toggleHighlightsPeak);
    m_numbersBarView->hideUnactiveNumbersBarCells();
    // Comes last because it places every child made above.
    layoutViews();
}

QXHistogramViewController::~QXHistogramViewController()
{
    // The observer callbacks capture this, so they must be gone before the panel is.
    remNotificationObserversForMainModel();
}

void QXHistogramViewController::layoutViews()
{
    m_backgroundView->setGeometry(rect());
    // Top margin plus this height ends exactly where the numbers bar begins. The lower bound of 0
    // keeps the size from going negative in a panel smaller than its margins.
    const QRect histogram(kMargin, kMargin, std::max(0, width() - 2 * kMargin),
        std::max(0, height() - kNumbersBarHeight - kMargin));
    m_histogramView->setGeometry(histogram);
    m_dimmingView->setGeometry(histogram);
    m_numbersBarView->setGeometry(0, height() - kNumbersBarHeight, width(), kNumbersBarHeight);
    m_shadowsClipButton->move(histogram.left() + 2, histogram.top() + 2);
    // QRect::right() is left + width - 1, so the extra 1 leaves 2 points free at the right, the
    // same inset as the shadows button has at the left.
    m_highlightsClipButton->move(histogram.right() - kButtonSide - 1, histogram.top() + 2);
    // Both buttons overlap the histogram and the dimming layer, so they have to be on top to be
    // seen and clicked.
    m_shadowsClipButton->raise();
    m_highlightsClipButton->raise();
}

void QXHistogramViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    layoutViews();
}

void QXHistogramViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Stored before the base class takes the model, since notificationObserversForMainModel reads
    // m_document to build its list.
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    // Notifications tell only of later changes, so the present thumbnail and clip flags are
    // fetched here.
    thumbnailDidChange();
    validateClippingButtons();
}

void QXHistogramViewController::setMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel, QXHistogramAnimationListener* listener)
{
    setMainModel(mainModel);
    // The listener is called within this call, once the new model is in place.
    if (listener)
        listener->reloadAnimationDidFinish(this);
}

QList<QXNotificationObserverRecord> QXHistogramViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records = QXViewController::notificationObserversForMainModel();
    const auto document = m_document.lock();
    // Without a document only the base class's records remain.
    if (!document)
        return records;
    const auto state = document->appState();
    if (state)
        records << QXNotificationObserverRecord::instanceWithTarget(
            this,
            [this](const QXNotification& notification) { appStateClippedPixelsModeDidChange(notification); },
            QXAppStateService::kQXClippedPixelsModeDidChangeNotification, state.get());
    records << QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) { thumbnailDidChange(); },
        QXDocumentNotification::kQXProcessedThumbnailDidChange, document->documentObject());
    // Bound to the processor in force while the list is built; a document without one simply gets
    // no such record.
    if (const auto processor = document->imageProcessor())
        records << QXNotificationObserverRecord::instanceWithTarget(
            this, [this](const QXNotification&) { validateClippingButtons(); },
            QXRavxProcessor::kQXImageProcessorShowClippingDidChange, processor.get());
    // The clipping notice comes from the processor in force: follow it when it is replaced.
    records << QXNotificationObserverRecord::instanceWithTarget(
        this,
        [this](const QXNotification&) {
            // Everything is removed before it is added again; otherwise the records that did not
            // change would be registered twice and their callbacks would run twice.
            remNotificationObserversForMainModel();
            addNotificationObserversForMainModel();
            validateClippingButtons();
        },
        QXDocumentNotification::didChangeImageProcessor(), document->documentObject());
    return records;
}

void QXHistogramViewController::thumbnailDidChange()
{
    const auto document = m_document.lock();
    // Without a document the view is handed a null image.
    m_histogramView->setImage(document ? document->processedThumbnail() : nullptr);
}

void QXHistogramViewController::appStateClippedPixelsModeDidChange(const QXNotification& notification)
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor)
        return;
    const QVariantMap& info = notification.userInfo;
    // The two flags are applied separately: a key that is absent leaves its flag alone, whereas
    // reading it anyway would give false and switch the flag off.
    if (info.contains(QStringLiteral("coldPixelsShown")))
        processor->setShowColdPixels(info.value(QStringLiteral("coldPixelsShown")).toBool());
    if (info.contains(QStringLiteral("hotPixelsShown")))
        processor->setShowHotPixels(info.value(QStringLiteral("hotPixelsShown")).toBool());
}

void QXHistogramViewController::validateClippingButtons()
{
    const auto document = m_document.lock();
    if (const auto processor = document ? document->imageProcessor() : nullptr) {
        // The processor's flags overrule the buttons' own state, including one that a click has
        // just flipped. Without a processor the buttons keep what they have.
        m_shadowsClipButton->setPushed(processor->showColdPixels());
        m_highlightsClipButton->setPushed(processor->showHotPixels());
    }
    const double shown = m_histogramEnabled ? 1 : 0;
    for (QXAbstractButton* button : { m_shadowsClipButton.data(), m_highlightsClipButton.data() }) {
        button->setEnabled(m_histogramEnabled);
        // A button shows while the pointer is inside, and a pushed one also stays visible after it
        // leaves, so active clipping can be seen. With the histogram disabled shown is 0 and both
        // buttons vanish in either case.
        qxview::setAlphaValue(button, m_mouseInside || button->pushed() ? shown : 0, true);
    }
}

void QXHistogramViewController::toggleShadowsPeak()
{
    const auto document = m_document.lock();
    // The value goes to the app state, not straight to the processor;
    // appStateClippedPixelsModeDidChange passes it on.
    if (const auto state = document ? document->appState() : nullptr)
        state->setColdPixelsShown(m_shadowsClipButton->pushed());
    // Run even when there is no document, so that the button's visibility follows its new state.
    validateClippingButtons();
}

void QXHistogramViewController::toggleHighlightsPeak()
{
    const auto document = m_document.lock();
    if (const auto state = document ? document->appState() : nullptr)
        state->setHotPixelsShown(m_highlightsClipButton->pushed());
    validateClippingButtons();
}

void QXHistogramViewController::mouseEntered()
{
    // Set before validateClippingButtons, which reads it to choose the opacity.
    m_mouseInside = true;
    // While the histogram is disabled the unactive cells stay hidden under the pointer.
    if (m_histogramEnabled)
        m_numbersBarView->showUnactiveNumbersBarCells();
    validateClippingButtons();
}

void QXHistogramViewController::mouseExited()
{
    m_mouseInside = false;
    if (m_histogramEnabled)
        m_numbersBarView->hideUnactiveNumbersBarCells();
    validateClippingButtons();
}

void QXHistogramViewController::selectedCellCountDidChange(qint64 count)
{
    // Any selected cell dims the histogram, and a count of 0 clears it again.
    m_dimmingView->setVisible(count > 0);
    if (count > 0)
        m_dimmingView->raise();
    // Raising the dimming layer has just put it above the buttons, so they are lifted over it
    // again.
    m_shadowsClipButton->raise();
    m_highlightsClipButton->raise();
}

void QXHistogramViewController::setHistogramEnabled(bool enabled)
{
    if (enabled == m_histogramEnabled)
        return;
    m_histogramEnabled = enabled;
    // Disabling also stops the type from cycling, as the histogram view ignores clicks while it is
    // disabled.
    m_histogramView->setEnabled(enabled);
    m_numbersBarView->hideUnactiveNumbersBarCells();
    // Needed after the flag has changed, since the buttons' enabled state and opacity both derive
    // from it.
    validateClippingButtons();
}

void QXHistogramViewController::resetHistogram()
{
    // Touches the number cells alone; the image, the histogram type and the clip flags are not
    // reset here.
    m_numbersBarView->resetCells();
}

// The whole panel is the tracking area, so moving onto a zone cell or a button keeps them shown.
void QXHistogramViewController::enterEvent(QEnterEvent* event)
{
    QXViewController::enterEvent(event);
    mouseEntered();
}

void QXHistogramViewController::leaveEvent(QEvent* event)
{
    QXViewController::leaveEvent(event);
    mouseExited();
}
