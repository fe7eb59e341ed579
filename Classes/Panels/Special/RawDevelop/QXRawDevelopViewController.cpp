/*
 * Lays the develop filter's parameters out as fixed-height rows on stacked pages and puts controls
 * into them page by page. configureTabs makes the row containers up front and files them in
 * m_containers by identifier; the configure methods look them up there, so the tabs must be built
 * before a page is filled. Three flags record which pages are filled for the present view model,
 * and setViewModel clears them and returns to the first page. Rows hidden for the picture or
 * filter lower the sum in shownHeightOf, from which fitToShownRows fixes the panel's height.
 */
#include "Classes/Panels/Special/RawDevelop/QXRawDevelopViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Classes/Panels/Special/RawDevelop/QXDCPParameterViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Height of one slider row. The Transform tab lists identifiers only and gives this height to each
// of them.
constexpr int kSliderRow = 38;
const QString kDCP = QStringLiteral("dcp");
const QString kColorTemp = QStringLiteral("colorTemp");

// Rows of each tab, top to bottom, with their heights.
const QList<QPair<QString, int>>& adjustRows()
{
    // The identifiers are keys into m_containers and, apart from the two embedded controls,
    // parameter names as well, so a change here must be matched in configureRawTab. With all rows
    // shown the heights add up to 25 + 114 + 7 × 38 = 405.
    static const QList<QPair<QString, int>> rows { { kDCP, QXRawDevelopViewController::kDCPRowHeight }, { kColorTemp, 114 },
        { QStringLiteral("Exposure"), kSliderRow }, { QStringLiteral("Contrast"), kSliderRow },
        { QStringLiteral("Highlights"), kSliderRow }, { QStringLiteral("Whites"), kSliderRow },
        { QStringLiteral("Shadows"), kSliderRow }, { QStringLiteral("Blacks"), kSliderRow },
        { QStringLiteral("Clarity"), kSliderRow } };
    return rows;
}
const QList<QPair<QString, int>>& lensRows()
{
    // All rows together take 3 × 21 + 3 × 38 = 177; with the two RAW-only check rows hidden, 177 -
    // 42 = 135.
    static const QList<QPair<QString, int>> rows { { QStringLiteral("DefringeOn"), QXRawDevelopViewController::kCheckRowHeight },
        { QStringLiteral("ChromaticAberrationOn"), QXRawDevelopViewController::kCheckRowHeight },
        { QStringLiteral("AutoLensCorrectionOn"), QXRawDevelopViewController::kCheckRowHeight },
        { QStringLiteral("Distortion"), kSliderRow }, { QStringLiteral("Vignette"), kSliderRow },
        { QStringLiteral("Vignette Midpoint"), kSliderRow } };
    return rows;
}
const QStringList& transformIdentifiers()
{
    // No row of this tab is ever hidden, so its 7 × 38 = 266 is the least that the tallest tab can
    // measure.
    static const QStringList identifiers { QStringLiteral("Vertical"), QStringLiteral("Horizontal"), QStringLiteral("Rotate"),
        QStringLiteral("Aspect"), QStringLiteral("Scale"), QStringLiteral("OffsetX"), QStringLiteral("OffsetY") };
    return identifiers;
}
} // namespace

QXRawDevelopViewController::QXRawDevelopViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
{ }

QXRawDevelopViewController::~QXRawDevelopViewController() = default;

QSizeF QXRawDevelopViewController::preferredContentSize() const
{
    // One height for every tab, so a tab switch never moves the filters below: the tallest tab
    // with the rows it shows, under the tab switch. Our sliders carry their title above the
    // track, so this is more than the 308 points of side-titled sliders.
    const int tallest = std::max({ shownHeightOf(adjustRows()), shownHeightOf(lensRows()),
        int(transformIdentifiers().size()) * kSliderRow });
    // The 8 is the column's top and bottom margin of 4 each, set in configureTabs. With every row
    // shown the result is 35 + 405 + 8 = 448; without the profile row it is 35 + 380 + 8 = 423. It
    // cannot drop below 35 + 266 + 8 = 309.
    return { 0, double(kTabSwitchHeight + tallest + 8) };
}

QSize QXRawDevelopViewController::sizeHint() const
{
    // The list gives the row this height, whether or not the tabs are laid out yet.
    return { QXCustomEffectViewController::sizeHint().width(), int(preferredContentSize().height()) };
}

int QXRawDevelopViewController::shownHeightOf(const QList<QPair<QString, int>>& rows) const
{
    int height = 0;
    for (const auto& [identifier, rowHeight] : rows) {
        const QXContainer* container = m_containers.value(identifier);
        // isVisibleTo tells whether the row itself was hidden within its page. isVisible would be
        // false for all rows of a page the stack is not showing and would measure that tab as
        // empty. A row without a container counts in full, so before the tabs are built the sum
        // covers all rows.
        if (!container || container->isVisibleTo(container->parentWidget()))
            height += rowHeight;
    }
    return height;
}

void QXRawDevelopViewController::fitToShownRows()
{
    if (!isViewLoaded())
        return;
    const int height = int(preferredContentSize().height());
    // When both limits already have this height nothing has changed, and the tool part is spared a
    // reload.
    if (minimumHeight() == height && maximumHeight() == height)
        return;
    setFixedHeight(height);
    updateGeometry();
    // The search stops at the nearest tool part above; a panel that is not inside one just takes
    // its new height.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget())
        if (auto* toolPart = dynamic_cast<QXAdjustViewController*>(above)) {
            // Later: this may run while the tool part builds its panels.
            qxdispatch::afterMs(
                0, whileAlive(toolPart, [](auto* part) { part->reloadOutlineViewChildAtIndex(0); }));
            break;
        }
}

void QXRawDevelopViewController::viewDidLoad()
{
    // The order matters: the two calls below work on the switch and the pages made here, and do
    // nothing while those are null.
    configureTabs();
    updateControlsVisibility();
    configureRawTab();
}

void QXRawDevelopViewController::configureTabs()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 4);
    // No spacing here or in the pages, because shownHeightOf adds up row heights alone and would
    // come out too small with gaps between rows.
    column->setSpacing(0);
    m_segmentedControl = new QXSSegmentedControl(this);
    m_segmentedControl->setSegmentTitles({ QXSLocalization::localizedStringForKey(QStringLiteral("Adjust")),
        QXSLocalization::localizedStringForKey(QStringLiteral("Lens")),
        QXSLocalization::localizedStringForKey(QStringLiteral("Transform")) });
    m_segmentedControl->setSelectedTextColor(QColor::fromRgbF(0.992157f, 0.721569f, 0.254902f));
    m_segmentedControl->setTextColor(QColor(QStringLiteral("#9f9f9f")));
    m_segmentedControl->setTitleFont(QXFonts::systemFont(11));
    m_segmentedControl->setRightLineColor(QColor(0, 0, 0, 128));
    m_segmentedControl->setCornerRadius(2);
    if (const QColor button = KRCommon::uiPropertiesColorForKey(
            QStringLiteral("QXEffectParametersTabGroupsViewControllerSegmentedButtonDefaultColorKey"));
        button.isValid())
        m_segmentedControl->setButtonColor(button);
    m_segmentedControl->setHighlightedColor(QColor(0, 0, 0, 128));
    m_segmentedControl->setHighlightedLineColor(QColor(0, 0, 0, 128));
    // The switch gets 35 - 11 = 24, and the 11 of spacing added below it completes
    // kTabSwitchHeight.
    m_segmentedControl->setFixedHeight(kTabSwitchHeight - 11);
    // Selected before the action is installed, so this first choice cannot run
    // onChangeSelectedSegment while there are no pages yet; viewDidLoad fills the first tab
    // itself.
    m_segmentedControl->setSelectedSegment(AdjustTab);
    m_segmentedControl->setAction([this](QXSSegmentedControl& control) { onChangeSelectedSegment(control.selectedSegment()); });
    column->addWidget(m_segmentedControl);
    // updateSegmentedControlVisibility reaches this spacer as item 1 of the column, so its place
    // right after the switch must be kept.
    column->addSpacing(11);

    m_tabView = new QStackedWidget(this);
    // Pages are added in the order of the Tab enum and of the segment titles, since a segment's
    // index is used directly as the page index.
    addTab(adjustRows());
    addTab(lensRows());
    QList<QPair<QString, int>> transform;
    for (const QString& identifier : transformIdentifiers())
        transform << qMakePair(identifier, kSliderRow);
    addTab(transform);
    column->addWidget(m_tabView);
    column->addStretch(1);
}

QWidget* QXRawDevelopViewController::addTab(const QList<QPair<QString, int>>& rows)
{
    auto* page = new QWidget(m_tabView);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [identifier, height] : rows) {
        auto* container = new QXContainer(page);
        container->setFixedHeight(height);
        layout->addWidget(container);
        // One hash serves all three tabs, so an identifier may occur on one tab only; a second
        // container under the same key would replace the first in every lookup.
        m_containers.insert(identifier, container);
    }
    // Takes up the spare height of a page shorter than the tallest one, which keeps its rows at
    // the top and lets them close up when one is hidden.
    layout->addStretch(1);
    m_tabView->addWidget(page);
    return page;
}

// True once the tab was filled for the present view model; a new view model makes it false again
// until the tab is next shown.
bool QXRawDevelopViewController::tabConfigured(Tab tab) const
{
    return tab == AdjustTab ? m_rawContainerConfigured : tab == LensTab ? m_lensContainerConfigured : m_transformContainerConfigured;
}

void QXRawDevelopViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXCustomEffectViewController::setViewModel(viewModel);
    // Before the view is loaded there is nothing to refill; viewDidLoad will configure the first
    // tab from the model the base class has just taken.
    if (!isViewLoaded() || !m_segmentedControl)
        return;
    // Clearing the flags makes each tab bind to the new model when it is next opened, instead of
    // keeping controls of the old one.
    m_rawContainerConfigured = m_lensContainerConfigured = m_transformContainerConfigured = false;
    m_segmentedControl->setSelectedSegment(AdjustTab);
    // Called directly so that the refill does not depend on the control reporting a selection made
    // in code. If it did report it, the flag set by configureRawTab turns this second call into a
    // no-op.
    onChangeSelectedSegment(AdjustTab);
    updateControlsVisibility();
}

void QXRawDevelopViewController::onChangeSelectedSegment(int index)
{
    if (!m_tabView || index < 0 || index >= m_tabView->count())
        return;
    m_tabView->setCurrentIndex(index);
    if (index == AdjustTab)
        configureRawTab();
    else if (index == LensTab)
        configureLensTab();
    else
        configureTransformTab();
}

// Asks the processor's active layer, not the view model's layer. A missing document, processor or
// layer counts as not RAW, which hides the RAW-only rows.
bool QXRawDevelopViewController::activeLayerIsRaw() const
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto active = processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr;
    return active && active->isRaw();
}

void QXRawDevelopViewController::configureRawTab()
{
    if (m_rawContainerConfigured || !m_tabView)
        return;
    // Set before the work starts, so a nested call during the filling returns at once.
    m_rawContainerConfigured = true;
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    // The profile control is made once and then rebound to each new model, unlike the white
    // balance panel below, which is replaced every time.
    if (!m_dcpParameterViewController) {
        m_dcpParameterViewController = new QXDCPParameterViewController(nullptr, this);
        // The getter looks the document up at each call, so it follows a later change of document,
        // and the guard makes it return nothing once this panel is gone.
        QPointer<QXRawDevelopViewController> guard(this);
        m_dcpParameterViewController->setExifDataGetter([guard]() -> std::optional<QXExifInfo> {
            auto* doc = guard ? QXEffectPanelsMainModel::fromObject(guard->mainModel()) : nullptr;
            const auto processor = doc ? doc->imageProcessor() : nullptr;
            return processor ? processor->exifInfo() : std::nullopt;
        });
        m_dcpParameterViewController->loadViewIfNeeded();
        containerFor(kDCP)->addContentWithFitToSize(m_dcpParameterViewController);
    }
    const bool raw = activeLayerIsRaw();
    // Only a RAW image hands its document over; for others the control is detached with null.
    m_dcpParameterViewController->setMainModel(raw && document ? document->documentObject() : nullptr);
    const auto profile = paramDict().value(QStringLiteral("Texture"));
    m_dcpParameterViewController->setParameter(profile);
    // Like every row, the profile's stays empty when the develop filter has no such parameter.
    m_dcpParameterViewController->setVisible(profile != nullptr);
    updateDCPContainerVisibility(raw);

    if (m_colorTempViewController) {
        // The old panel leaves its container first and is deleted later from the event loop, so it
        // is not destroyed under a call that may still be running in it.
        containerFor(kColorTemp)->removeContent();
        m_colorTempViewController->deleteLater();
    }
    const auto temperature = paramDict().value(QStringLiteral("Temperature"));
    // The white balance panel works on a whole effect, so the effect is found as the parent of the
    // "Temperature" parameter. Without that parameter no panel is made.
    const auto effect = temperature ? std::dynamic_pointer_cast<QXIPEffect>(temperature->parent()) : nullptr;
    if (effect) {
        auto* panel = new QXColorTemperatureEffectViewController(this);
        panel->initWithMainModel(mainModel());
        // A view model of its own carries that effect, while the layer and filter model are taken
        // over from this panel's model. It is set before the view loads, so the view is built with
        // its data in place.
        auto model = std::make_shared<QXEffectViewModel>(mainModel());
        model->setEffect(effect);
        if (const auto current = viewModel()) {
            model->setLayer(current->layer());
            model->setFilterModel(current->filterModel());
        }
        panel->setViewModel(model);
        panel->loadViewIfNeeded();
        containerFor(kColorTemp)->addContentWithFitToSize(panel);
        m_colorTempViewController = panel;
    }

    configureContainer(containerFor(QStringLiteral("Exposure")), QStringLiteral("Exposure"), nullptr);
    configureContainer(containerFor(QStringLiteral("Contrast")), QStringLiteral("Contrast"), nullptr);
    for (const char* white : { "Highlights", "Whites" }) {
        configureContainer(containerFor(QString::fromLatin1(white)), QString::fromLatin1(white), nullptr);
        // Must follow configureContainer, because it looks up the control bound to this
        // identifier. The same holds for the black sliders below.
        setHandleWhitePixels(true, false, QString::fromLatin1(white));
    }
    for (const char* black : { "Shadows", "Blacks" }) {
        configureContainer(containerFor(QString::fromLatin1(black)), QString::fromLatin1(black), nullptr);
        setHandleWhitePixels(false, true, QString::fromLatin1(black));
    }
    configureContainer(containerFor(QStringLiteral("Clarity")), QStringLiteral("Clarity"), nullptr);
    // A slider this develop filter has no parameter for leaves no empty row; the rows close up.
    for (const char* slider : { "Exposure", "Contrast", "Highlights", "Whites", "Shadows", "Blacks", "Clarity" }) {
        const QString identifier = QString::fromLatin1(slider);
        // The lookup needs no null check, as these seven names are all in adjustRows. On a RAW
        // image a filter without "Clarity" leaves 405 - 38 = 367, for a panel of 35 + 367 + 8 =
        // 410.
        containerFor(identifier)->setVisible(paramViewControllerForIdentifier(identifier) != nullptr);
    }
    // Comes last, since it measures the rows as shown or hidden above.
    fitToShownRows();
}

void QXRawDevelopViewController::configureLensTab()
{
    if (m_lensContainerConfigured || !m_tabView)
        return;
    m_lensContainerConfigured = true;
    // The argument means "hidden", hence the negation.
    updateAutoLensCorrectionAndChromaticAberrationContainersVisibility(!activeLayerIsRaw());
    for (const char* plain : { "DefringeOn", "ChromaticAberrationOn", "AutoLensCorrectionOn" })
        configureContainer(containerFor(QString::fromLatin1(plain)), QString::fromLatin1(plain), nullptr);
    configureContainer(containerFor(QStringLiteral("Distortion")), QStringLiteral("Distortion"), highlightedCallback());
    configureContainer(containerFor(QStringLiteral("Vignette")), QStringLiteral("Vignette"), nullptr);
    configureContainer(containerFor(QStringLiteral("Vignette Midpoint")), QStringLiteral("Vignette Midpoint"), nullptr);
    fitToShownRows();
}

// No row comes or goes on this tab, so the height is not fitted again. Each control gets the
// highlight callback, as each moves the picture's geometry.
void QXRawDevelopViewController::configureTransformTab()
{
    if (m_transformContainerConfigured || !m_tabView)
        return;
    m_transformContainerConfigured = true;
    for (const QString& identifier : transformIdentifiers())
        configureContainer(containerFor(identifier), identifier, highlightedCallback());
}

void QXRawDevelopViewController::configureContainer(
    QXContainer* container, const QString& identifier, std::function<void(bool)> highlighted)
{
    QXCustomEffectViewController::configureContainer(container, identifier);
    // An empty callback leaves the control as the base class set it up. With one, the control may
    // still be null if the filter has no such parameter.
    if (!highlighted)
        return;
    if (QXParamViewController* control = paramViewControllerForIdentifier(identifier))
        control->setHighlightedCallback(std::move(highlighted));
}

void QXRawDevelopViewController::setHandleWhitePixels(bool white, bool black, const QString& identifier)
{
    auto* slider = dynamic_cast<QXContinuousParamViewController*>(paramViewControllerForIdentifier(identifier));
    if (!slider)
        return;
    slider->setMainModel(mainModel());
    // White wins if both flags are set; with neither, the slider only receives the document.
    if (white)
        slider->setHandleWhitePixels(true);
    else if (black)
        slider->setHandleBlackPixels(true);
}

std::function<void(bool)> QXRawDevelopViewController::highlightedCallback()
{
    QPointer<QXRawDevelopViewController> guard(this);
    return whileAlive(guard, [](auto* self, bool highlighted) {
        // Model and layer are read when the slider reports, not when the callback is made, so one
        // callback stays right across view models. A hidden layer posts nothing.
        const auto model = self->viewModel();
        const auto layer = model ? model->layer() : nullptr;
        if (!layer || layer->hidden())
            return;
        auto* document = QXEffectPanelsMainModel::fromObject(self->mainModel());
        QXNotificationCenter::defaultCenter().post(kQXSliderViewHighlightedNotification,
            document ? static_cast<const void*>(document->documentObject()) : nullptr, { { kHighlightedKey, highlighted } });
    });
}

// ---- rows that only RAW images have

void QXRawDevelopViewController::updateControlsVisibility()
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto active = processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr;
    // The switch goes away only for an active adjustment layer; with no active layer it stays.
    updateSegmentedControlVisibility(!active || !active->isAdjustmentLayer());
}

void QXRawDevelopViewController::updateSegmentedControlVisibility(bool visible)
{
    // Hidden, the switch leaves the column and the tab view moves up into its place.
    if (m_segmentedControl && m_segmentedControl->isVisibleTo(this) != visible) {
        m_segmentedControl->setVisible(visible);
        // The spacer has to shrink along with the switch, or a gap of 11 would stay above the
        // pages. A changed spacer size takes effect only after the layout is invalidated.
        // preferredContentSize counts the 35 of the switch either way.
        contentLayout()->itemAt(1)->spacerItem()->changeSize(0, visible ? 11 : 0);
        contentLayout()->invalidate();
    }
}

void QXRawDevelopViewController::updateDCPContainerVisibility(bool visible)
{
    // Containers are filed only by addTab, so finding one also proves that m_tabView exists.
    if (QXContainer* container = containerFor(kDCP); container && container->isVisibleTo(m_tabView->widget(AdjustTab)) != visible)
        container->setVisible(visible);
}

void QXRawDevelopViewController::updateAutoLensCorrectionAndChromaticAberrationContainersVisibility(bool hidden)
{
    QWidget* page = m_tabView ? m_tabView->widget(LensTab) : nullptr;
    // A row needs changing when its visibility equals the wanted hidden state: shown (true) with
    // hidden true gives setVisible(false), while a row already hidden is left alone.
    for (const char* identifier : { "AutoLensCorrectionOn", "ChromaticAberrationOn" })
        if (QXContainer* container = containerFor(QString::fromLatin1(identifier)); container && container->isVisibleTo(page) == hidden)
            container->setVisible(!hidden);
}
