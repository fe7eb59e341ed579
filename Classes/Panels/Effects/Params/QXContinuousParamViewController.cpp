/*
 * Connects a slider to a parameter, translating between stored values and the visible scale
 * through QXParameterRange. configureSlider loads everything from the parameter once the view
 * exists and finishes by installing the drag callbacks. From then on a move of the slider goes
 * through the change block into the parameter, and a value notification comes back through
 * parameterValueDidChange. The two pixel flags decide whether a drag is also reported to the
 * document's overlay manager.
 */
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXParameterRange.h"
#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXNumberFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <QVBoxLayout>

namespace {
constexpr double kPreferredHeight = 20;

// Spreads the colours evenly from 0 to 1: three colours land at 0, 0.5 and 1. Fewer than two give
// no stops, which also avoids dividing by zero for a single colour.
QGradientStops stopsOf(const QList<QColor>& colors)
{
    QGradientStops stops;
    if (colors.size() < 2)
        return stops;
    for (qsizetype i = 0; i < colors.size(); ++i)
        stops.append({ double(i) / double(colors.size() - 1), colors[i] });
    return stops;
}
} // namespace

QXContinuousParamViewController::QXContinuousParamViewController(
    std::shared_ptr<QXIPParameter> parameter, QWidget* parent)
    : QXParamViewController(std::move(parameter), parent)
{ }

QFont QXContinuousParamViewController::sliderFont()
{
    static const QFont font = QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11);
    return font;
}

// The slider is measured once, on a temporary instance, and the result serves all later calls. The
// constant acts as a floor: a hint of 16 would give 20, a hint of 34 would give 34.
QSizeF QXContinuousParamViewController::preferredContentSize() const
{
    // Our slider draws its title above the track, so its row is as tall as the slider needs.
    static const double sliderHeight = QXZevraneSliderView().minimumSizeHint().height();
    return { 0, std::max(kPreferredHeight, sliderHeight) };
}

void QXContinuousParamViewController::setHandleBlackPixels(bool handle)
{
    if (handle == m_handleBlackPixels)
        return;
    m_handleBlackPixels = handle;
    // The blocks are set up again because the end-of-drag block is installed just while one of the
    // two flags is on.
    configureSliderValueBlocks();
}

void QXContinuousParamViewController::setHandleWhitePixels(bool handle)
{
    if (handle == m_handleWhitePixels)
        return;
    m_handleWhitePixels = handle;
    configureSliderValueBlocks();
}

void QXContinuousParamViewController::setHighlightedCallback(std::function<void(bool)> callback)
{
    // The base class gets a copy first, so that the original can still be moved into the slider.
    // Before the view is loaded there is no slider, and configureSlider picks the callback up
    // later.
    QXParamViewController::setHighlightedCallback(callback);
    if (m_sliderView)
        m_sliderView->setHighlightedCallback(std::move(callback));
}

void QXContinuousParamViewController::viewDidLoad()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sliderView = new QXZevraneSliderView(this);
    layout->addWidget(m_sliderView);
    configureSlider();
}

void QXContinuousParamViewController::parameterDidChange()
{
    if (isViewLoaded())
        configureSlider();
}

void QXContinuousParamViewController::parameterValueDidChange(const QXNotification&)
{
    const auto p = parameter();
    if (m_sliderView && p)
        m_sliderView->setValue(QXParameterRange::visibleParamValueFromValue(*p, p->visibleValue()));
}

void QXContinuousParamViewController::parameterDisable(const QXNotification& notification)
{
    // A true entry disables the slider; a notification without the entry reads as false and
    // enables it.
    if (m_sliderView)
        m_sliderView->setEnabled(!notification.userInfo.value(kQXParameterUserInfo).toBool());
}

void QXContinuousParamViewController::configureSlider()
{
    const auto p = parameter();
    if (!m_sliderView || !p)
        return;
    QXZevraneSliderView& slider = *m_sliderView;
    // Either setting alone is enough to get a formatter; a missing multiplier then counts as 1.0.
    if (!p->numberFormat().isEmpty() || p->numberMultiplier()) {
        auto formatter = std::make_shared<QXNumberFormatter>();
        formatter->setFormat(p->numberFormat());
        formatter->setMultiplier(p->numberMultiplier().value_or(1.0));
        slider.setNumberFormatter(formatter);
    }
    slider.setHighlightedCallback(highlightedCallback());
    slider.setTitle(p->name());
    // Limits, default and value all have to be on the visible scale, so the two values below are
    // converted as well.
    const QXParameterRange range = QXParameterRange::visibleRangeOf(*p);
    slider.setMinimumValue(range.lower);
    slider.setMaximumValue(range.upper);
    slider.setDefaultValue(QXParameterRange::visibleParamValueFromValue(*p, p->defaultValue()));
    slider.setValue(QXParameterRange::visibleParamValueFromValue(*p, p->value()));
    slider.setTitleFont(sliderFont());
    slider.setValueFont(sliderFont());

    // Any missing link in this chain, from the document to the Exif data, leaves the image treated
    // as not raw.
    bool raw = false;
    if (auto* document = QXEffectPanelsMainModel::fromObject(mainModel()))
        if (const auto processor = document->imageProcessor())
            if (const auto exif = processor->exifInfo())
                raw = exif->isRaw();
    // The raw colours need both a raw image and a non-empty list; otherwise the default colours
    // are used.
    const QList<QColor> colors
        = raw && !p->rawGradientColors().isEmpty() ? p->rawGradientColors() : p->defaultGradientColors();
    slider.setTrackGradient(stopsOf(colors));
    slider.setFillEnabled(p->fillNonDefaultValue());
    configureSliderValueBlocks();
}

void QXContinuousParamViewController::configureSliderValueBlocks()
{
    if (!m_sliderView)
        return;
    // The slider keeps these blocks, so they hold a weak pointer and test it rather than rely on
    // this controller still existing.
    QPointer<QXContinuousParamViewController> weak(this);
    // The manager is looked up on each call instead of being captured, so a drag uses the document
    // the controller has at that moment.
    const auto overlay = [weak]() -> QXOverlayPixelsManager* {
        if (!weak)
            return nullptr;
        auto* document = QXEffectPanelsMainModel::fromObject(weak->mainModel());
        const auto appState = document ? document->appState() : nullptr;
        return appState ? &appState->overlayPixelsManager() : nullptr;
    };
    m_sliderView->setDidChangeBlock([weak, overlay](double sliderValue) {
        if (!weak)
            return;
        if (auto* manager = overlay()) {
            // Black wins if both flags are set. The flags are read at drag time, through the weak
            // pointer.
            if (weak->m_handleBlackPixels)
                manager->setBlackOverlaySliderIsDragging(true);
            else if (weak->m_handleWhitePixels)
                manager->setWhiteOverlaySliderIsDragging(true);
        }
        const auto p = weak->parameter();
        if (!p)
            return;
        // The flag covers just the write, so code that reacts during setValue can tell a drag from
        // a single change.
        p->setInContinuousChange(true);
        p->setValue(QXParameterRange::paramValueFromVisibleValue(*p, sliderValue));
        p->setInContinuousChange(false);
        // setValue can run observers, so the controller is tested again before its member is used.
        // The callback receives the visible slider value, not the converted one that was stored.
        if (weak && weak->m_userChange)
            weak->m_userChange(sliderValue);
    });
    if (m_handleBlackPixels || m_handleWhitePixels) {
        m_sliderView->setDidEndChangingBlock(whileAlive(weak, [overlay](auto*, double) {
            // Both marks are cleared, so the end of a drag need not know which one the change
            // block set.
            if (auto* manager = overlay()) {
                manager->setWhiteOverlaySliderIsDragging(false);
                manager->setBlackOverlaySliderIsDragging(false);
            }
        }));
    } else {
        // An empty block replaces the one left from when a flag was on.
        m_sliderView->setDidEndChangingBlock({});
    }
}
