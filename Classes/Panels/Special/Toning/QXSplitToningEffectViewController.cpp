/*
 * Shows the split toning parameters as a column of sliders, with the two tints drawn as swatches
 * beside the hue rows. viewDidLoad builds the containers and swatches, configureView fills them
 * and sets the fixed tracks, and updateUI derives what depends on the current values. Both return
 * while the view is not loaded, so the view model may arrive before or after the widgets. A change
 * of parameter goes straight to updateUI, while a change of effect goes through configureView.
 */
#include "Classes/Panels/Special/Toning/QXSplitToningEffectViewController.h"

#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSliderRow = 38;
const QColor kSaturationDark(28, 28, 28);

// Null goes through as null, because dynamic_cast of a null pointer gives null. Callers can pass a
// lookup result directly and test just what comes back.
QXZevraneSliderView* sliderOf(QXParamViewController* control)
{
    auto* slider = dynamic_cast<QXContinuousParamViewController*>(control);
    return slider ? slider->sliderView() : nullptr;
}

void paintSwatch(QWidget* view, const QColor& color)
{
    if (!view)
        return;
    QPalette palette = view->palette();
    // Window is the role that autoFillBackground paints with, so a view without that flag, which
    // makeSwatch sets, would not show the colour.
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->update();
}
} // namespace

// The order here is the order of the rows. The strings also key m_containers, and other methods
// rely on their parts: configureView tests the "Hue" ending, hueAndSaturation joins a side to
// "Hue" or "Saturation".
const QStringList& QXSplitToningEffectViewController::sliderIdentifiers()
{
    static const QStringList identifiers { QStringLiteral("Amount"), QStringLiteral("HighlightsHue"),
        QStringLiteral("HighlightsSaturation"), QStringLiteral("ShadowsHue"), QStringLiteral("ShadowsSaturation"),
        QStringLiteral("Balance") };
    return identifiers;
}

QGradientStops QXSplitToningEffectViewController::hueSpectrum()
{
    const QColor colours[] = { QColor(140, 24, 24), QColor(185, 165, 37), QColor(41, 122, 59), QColor(21, 23, 118),
        QColor(125, 21, 119), QColor(140, 24, 24) };
    QGradientStops stops;
    // Six colours sit at 0, 0.2, 0.4, 0.6, 0.8 and 1, and the last repeats the first because hue
    // is a circle. A change in the number of colours must also change the 6 and the 5.0.
    for (int i = 0; i < 6; ++i)
        stops << QGradientStop(i / 5.0, colours[i]);
    return stops;
}

QGradientStops QXSplitToningEffectViewController::balanceGradient()
{
    return { QGradientStop(0, QColor(11, 11, 11)), QGradientStop(1, QColor(150, 150, 150)) };
}

QColor QXSplitToningEffectViewController::swatchColor(double h, double s)
{
    h = std::clamp(h, 0.0, 1.0);
    s = std::clamp(s, 0.0, 1.0);
    // Hue 1 is the same red as hue 0 and is folded onto it. Brightness follows saturation: s = 0
    // gives 0.1, nearly black, s = 0.5 gives 0.55 and s = 1 gives 1.
    return QColor::fromHsvF(float(h >= 1 ? 0 : h), float(s), float(0.9 * s + 0.1));
}

QGradientStops QXSplitToningEffectViewController::saturationGradient(double h)
{
    h = std::clamp(h, 0.0, 1.0);
    return { QGradientStop(0, kSaturationDark), QGradientStop(1, QColor::fromHsvF(float(h >= 1 ? 0 : h), 1, 1)) };
}

QXSplitToningEffectViewController::QXSplitToningEffectViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
{ }

void QXSplitToningEffectViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(2);
    const auto makeSwatch = [this] {
        auto* swatch = new QWidget(this);
        swatch->setAutoFillBackground(true);
        swatch->setFixedSize(18, 18);
        return swatch;
    };
    // The swatches must exist before the loop, which puts them into the hue rows.
    m_highlightsColorView = makeSwatch();
    m_shadowsColorView = makeSwatch();
    for (const QString& identifier : sliderIdentifiers()) {
        auto* container = new QXContainer(this);
        container->setFixedHeight(kSliderRow);
        m_containers.insert(identifier, container);
        if (identifier == QStringLiteral("HighlightsHue") || identifier == QStringLiteral("ShadowsHue")) {
            auto* row = new QGridLayout;
            row->addWidget(container, 0, 0);
            row->addWidget(identifier == QStringLiteral("HighlightsHue") ? m_highlightsColorView : m_shadowsColorView, 0, 1,
                Qt::AlignBottom);
            column->addLayout(row);
        } else {
            column->addWidget(container);
        }
    }
    column->addStretch();
    configureView();
}

void QXSplitToningEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXCustomEffectViewController::setViewModel(viewModel);
    const auto effect = viewModel ? viewModel->effect() : nullptr;
    // The stored address is compared and not dereferenced. If the view is not loaded yet,
    // configureView returns at once, and viewDidLoad calls it again later.
    if (effect.get() != m_shownEffect) {
        m_shownEffect = effect.get();
        configureView();
    }
}

void QXSplitToningEffectViewController::configureView()
{
    if (!isViewLoaded())
        return;
    for (const QString& identifier : sliderIdentifiers()) {
        configureContainer(m_containers.value(identifier), identifier);
        QXZevraneSliderView* slider = sliderOf(paramViewControllerForIdentifier(identifier));
        if (!slider)
            continue;
        // Saturation tracks are left to updateUI because they depend on the current hue. Amount
        // gets no gradient.
        if (identifier.endsWith(QStringLiteral("Hue")))
            slider->setTrackGradient(hueSpectrum());
        else if (identifier == QStringLiteral("Balance"))
            slider->setTrackGradient(balanceGradient());
    }
    updateUI();
}

std::pair<double, double> QXSplitToningEffectViewController::hueAndSaturation(bool highlights)
{
    const QString side = highlights ? QStringLiteral("Highlights") : QStringLiteral("Shadows");
    const auto fraction = [this](const QString& identifier) {
        const auto p = paramDict().value(identifier);
        // A missing parameter or a maximum of 0 counts as 0, which avoids a division by zero. A
        // value of 90 with a maximum of 360 gives 0.25.
        return p && p->maxValue() != 0 ? p->value() / p->maxValue() : 0.0;
    };
    return { fraction(side + QStringLiteral("Hue")), fraction(side + QStringLiteral("Saturation")) };
}

QGradientStops QXSplitToningEffectViewController::saturationTrack(bool highlights) const
{
    const QString identifier = highlights ? QStringLiteral("HighlightsSaturation") : QStringLiteral("ShadowsSaturation");
    QXZevraneSliderView* slider = sliderOf(paramViewControllerForIdentifier(identifier));
    return slider ? slider->trackGradient() : QGradientStops();
}

void QXSplitToningEffectViewController::updateUI()
{
    if (!isViewLoaded())
        return;
    // From the parameters, not the slider positions, so an undo repaints the tints too.
    for (const bool highlights : { true, false }) {
        const auto [h, s] = hueAndSaturation(highlights);
        const QColor swatch = swatchColor(h, s);
        (highlights ? m_highlightsColor : m_shadowsColor) = swatch;
        paintSwatch(highlights ? m_highlightsColorView : m_shadowsColorView, swatch);
        const QString identifier = highlights ? QStringLiteral("HighlightsSaturation") : QStringLiteral("ShadowsSaturation");
        // The track depends on the hue alone, so moving the saturation slider sets the same
        // gradient again.
        if (QXZevraneSliderView* slider = sliderOf(paramViewControllerForIdentifier(identifier)))
            slider->setTrackGradient(saturationGradient(h));
    }
}
