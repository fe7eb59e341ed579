/*
 * Runs the brush panel, passing values both ways between its controls and one settings object.
 * Attaching a document picks the mask brush or the clone-and-stamp brush by the current mode, sets
 * the slider ranges from it, then wires slider changes and settings notifications. A slider writes
 * to the settings, and a settings notification moves the sliders back to the stored values.
 * Presets go through the same three setters, while the pen toggles send a reaction and then show
 * what the settings hold. Without a document or its app state there are no settings, and the
 * handlers leave them alone.
 */
#include "Classes/Masks/Brush/QXBrushControlController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Masks/Brush/QXBrushControlView.h"
#include "Classes/Masks/QXMaskArtwork.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The preset tables in the header are indexed by these counts: kColSoftness needs one entry for
// each column and kRowSize one for each row.
constexpr int kColumns = 6;
constexpr int kRows = 3;
} // namespace

QXBrushControlController::QXBrushControlController(QWidget* parent)
    : QXViewController(parent)
    , m_root(new QXBrushControlView(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_root);
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    m_brushRadiusSlider = makeSlider(QStringLiteral("Size"));
    m_softnessSlider = makeSlider(QStringLiteral("Softness"));
    m_opacitySlider = makeSlider(QStringLiteral("Opacity"));
    layout->addWidget(m_brushRadiusSlider);
    layout->addWidget(m_softnessSlider);
    layout->addWidget(m_opacitySlider);

    auto* penRow = new QHBoxLayout;
    auto* caption = new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("Pen Pressure:")), m_root);
    caption->setFont(QXFonts::systemFont(11));
    caption->setStyleSheet(QStringLiteral("color: #bdbdbd;"));
    const int width = qxmodebar::standardButtonWidth();
    m_penAdjustRadiusButton = qxmodebar::textButton(m_root, QStringLiteral("Size"), width);
    m_penAdjustOpacityButton = qxmodebar::textButton(m_root, QStringLiteral("Opacity"), width);
    connect(m_penAdjustRadiusButton, &QAbstractButton::clicked, this, [this] { penPressureRadiusButtonClick(); });
    connect(m_penAdjustOpacityButton, &QAbstractButton::clicked, this, [this] { penPressureOpacityButtonClick(); });
    penRow->addWidget(caption);
    penRow->addStretch(1);
    penRow->addWidget(m_penAdjustRadiusButton);
    penRow->addWidget(m_penAdjustOpacityButton);
    layout->addLayout(penRow);

    m_buttonsView = new QWidget(m_root);
    layout->addWidget(m_buttonsView, 0, Qt::AlignHCenter);
    // The grid is built once here and needs no document; the slider ranges wait for viewDidLoad.
    buildPresetGrid();
}

QXBrushControlController::~QXBrushControlController() = default;

QXZevraneSliderView* QXBrushControlController::makeSlider(const QString& title)
{
    auto* slider = new QXZevraneSliderView(m_root);
    slider->setTitle(QXSLocalization::localizedStringForKey(title));
    slider->setMinimumWidth(220);
    return slider;
}

void QXBrushControlController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    // The observers were registered with the old settings pointer as sender, so they are dropped
    // before that pointer is cleared. If the new document has no app state, viewDidLoad returns
    // early and the pointer stays null.
    m_observers.clear();
    m_currentSettings = nullptr;
    if (mainModel)
        viewDidLoad();
}

void QXBrushControlController::viewDidLoad()
{
    const auto document = m_document.lock();
    const auto state = document ? document->appState() : nullptr;
    if (!state)
        return;
    // Chosen once: a panel loaded in mode 3 keeps editing the clone-and-stamp brush.
    m_cloneAndStampMode = state->currentMode() == QXModeClone;
    // The cast gives both branches the common base type; the rest of the panel works through
    // QXBaseSettings and needs the mode only for cursors and notification names.
    m_currentSettings = m_cloneAndStampMode ? static_cast<QXBaseSettings*>(&state->cloneAndStampSettings())
                                            : &state->brushSettings();
    const auto size = m_currentSettings->sizeValues();
    // The settings store a radius and the slider shows a diameter, so all three limits are
    // doubled. A radius range of 1 to 100 would give a slider from 2 to 200.
    m_brushRadiusSlider->setMinimumValue(2 * size.minimum);
    m_brushRadiusSlider->setMaximumValue(2 * size.maximum);
    m_brushRadiusSlider->setDefaultValue(2 * size.defaultValue);
    const auto softness = m_currentSettings->softnessValues();
    m_softnessSlider->setMinimumValue(softness.minimum);
    m_softnessSlider->setMaximumValue(softness.maximum);
    m_softnessSlider->setDefaultValue(softness.defaultValue);
    const auto opacity = m_currentSettings->opacityValues();
    m_opacitySlider->setMinimumValue(opacity.minimum);
    m_opacitySlider->setMaximumValue(opacity.maximum);
    m_opacitySlider->setDefaultValue(opacity.defaultValue);
    // Values are set after the ranges, so the sliders already have the limits of these settings
    // when they receive them.
    validateSlidersValues();
    updatePenButtons();

    QPointer<QXBrushControlController> weak(this);
    const bool clone = m_cloneAndStampMode;
    // The setter is passed as a plain function pointer, so the lambdas given to wire can't capture
    // anything; they get the settings as an argument.
    const auto wire = [weak, clone](QXZevraneSliderView* slider, void (*change)(QXBaseSettings&, double)) {
        QPointer<QXZevraneSliderView> weakSlider(slider);
        // The settings are looked up on each change instead of being captured, so a slider wired
        // for an earlier document edits the current one, or nothing when there is none.
        slider->setDidChangeBlock(whileAlive(weak, [weakSlider, clone, change](auto* self, double value) {
            if (!self->m_currentSettings)
                return;
            // Only the mask brush shows its own cursor while a slider moves; in clone-and-stamp
            // mode the slider's cursor is left as it is.
            if (!clone && weakSlider)
                weakSlider->setSlidingCursor(self->m_currentSettings->currentBrushCursorInAdjustMode(true));
            change(*self->m_currentSettings, value);
        }));
    };
    // The size slider shows the diameter; halves round away from zero.
    wire(m_brushRadiusSlider, [](QXBaseSettings& s, double v) { s.setBrushRadius(std::round(v * 0.5)); });
    wire(m_softnessSlider, [](QXBaseSettings& s, double v) { s.setSoftness(v); });
    wire(m_opacitySlider, [](QXBaseSettings& s, double v) { s.setOpacity(v); });

    const auto observe = [&](const QString& name) {
        m_observers.emplace_back(name, m_currentSettings,
            whileAlive(weak, [](auto* self, const QXNotification&) { self->validateSlidersValues(); }));
    };
    // The clone-and-stamp settings announce radius, opacity and softness under three names, the
    // mask brush under one. Every one of them leads to the same full refresh of the sliders.
    if (m_cloneAndStampMode) {
        observe(QXCloneAndStampSettings::QXCloneAndStampBrushRadiusDidChange);
        observe(QXCloneAndStampSettings::QXCloneAndStampOpacityDidChange);
        observe(QXCloneAndStampSettings::QXCloneAndStampSoftnessDidChange);
    } else {
        observe(QXBrushSettings::kQXBrushSettingsDidChangeNotification);
    }
}

void QXBrushControlController::buildPresetGrid()
{
    const QPixmap normal = qxmaskartwork::imageNamed(QStringLiteral("brush_opt_cell"));
    const QPixmap pushed = qxmaskartwork::imageNamed(QStringLiteral("brush_opt_cell_on"));
    // Measured in device-independent units, so a high-density pixmap doesn't enlarge the cells.
    const QSize cell = pushed.deviceIndependentSize().toSize();
    const int w = cell.width(), h = cell.height();
    // Each shared border takes one unit off the total. With cells 20 high, three rows need 3 * 20
    // - 2 = 58; row 0 then lies at y = 58 - 0 - 20 = 38 and row 2 at 58 - 38 - 20 = 0.
    const int height = kRows * h - (kRows - 1);
    m_buttonsView->setFixedSize(kColumns * w - (kColumns - 1), height);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto* button = new QXButton(m_buttonsView);
            button->setFocusPolicy(Qt::NoFocus);
            button->setBordered(false);
            button->setImage(normal);
            button->setPushedImage(pushed);
            // Numbers run from the top left as one reads: the top row (r = 2) has 1 to 6, the
            // middle one 7 to 12 and the bottom one 13 to 18.
            const int number = r == 0 ? c + 13 : r == 1 ? c + 7 : c + 1;
            button->setIdentifier(QStringLiteral("br_%1").arg(number));
            button->setPictogram(qxmaskartwork::imageNamed(button->identifier()));
            button->setFixedSize(w, h);
            // Row 0 lies at the bottom (the grid counts upward); neighbours share a border.
            button->move(c * w - c, height - (r * h - r) - h);
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                // The state is flipped before the call, because buttonPushed expects to see the
                // state after the click.
                button->setPushed(!button->pushed());
                buttonPushed(button);
            });
            // The list starts with the bottom row and fills row by row; buttonPushed derives row
            // and column from this order.
            m_buttons.append(button);
        }
}

QXAbstractButton* QXBrushControlController::presetButton(int number) const
{
    // Searched by identifier, since the list order differs from the numbering: br_1 sits at index
    // 12. A number outside 1 to 18 gives null.
    for (QXAbstractButton* button : m_buttons)
        if (button->identifier() == QStringLiteral("br_%1").arg(number))
            return button;
    return nullptr;
}

void QXBrushControlController::setBrushRadius(double radius)
{
    // Takes a radius, unlike the slider. Without settings only the slider moves.
    if (m_currentSettings)
        m_currentSettings->setBrushRadius(radius);
    m_brushRadiusSlider->setValue(2 * radius);
}

void QXBrushControlController::setSoftness(double softness)
{
    if (m_currentSettings)
        m_currentSettings->setSoftness(softness);
    m_softnessSlider->setValue(softness);
}

void QXBrushControlController::setOpacity(double opacity)
{
    if (m_currentSettings)
        m_currentSettings->setOpacity(opacity);
    m_opacitySlider->setValue(opacity);
}

void QXBrushControlController::validateSlidersValues()
{
    if (!m_currentSettings)
        return;
    m_brushRadiusSlider->setValue(2 * m_currentSettings->brushRadius());
    m_softnessSlider->setValue(m_currentSettings->softness());
    m_opacitySlider->setValue(m_currentSettings->opacity());
}

void QXBrushControlController::deselectButtonExcept(QXAbstractButton* keep)
{
    for (QXAbstractButton* button : m_buttons)
        if (button != keep)
            button->setPushed(false);
}

void QXBrushControlController::buttonPushed(QXAbstractButton* button)
{
    // Brought to the front so its border is drawn over its neighbours'.
    button->raise();
    // Not pushed here means that it was pushed before the click.
    if (!button->pushed()) {
        // The pushed preset clicked again stays pushed and changes nothing.
        button->setPushed(true);
        return;
    }
    deselectButtonExcept(button);
    const qint64 index = m_buttons.indexOf(button);
    // Index 8, which is br_9, gives row 1 and column 2: size 150, so radius 75, with softness 75
    // and opacity 100.
    const qint64 row = index / kColumns, column = index % kColumns;
    // Rows count from the bottom and kRowSize from the top, hence the reversed index. The top
    // row's 75 halves to 37.5 and rounds to radius 38, so the slider shows 76.
    setBrushRadius(std::round(double(kRowSize[kRows - 1 - row]) * 0.5));
    setSoftness(double(kColSoftness[column]));
    // The softness values repeat after three columns; opacity is what tells the left half from the
    // right.
    setOpacity(column < 3 ? 100 : 50);
    const auto document = m_document.lock();
    // The clone-and-stamp settings are the sender in both modes, even when the preset has changed
    // the mask brush.
    if (const auto state = document ? document->appState() : nullptr)
        QXNotificationCenter::defaultCenter().post(QXCloneAndStampSettings::kQXBrushControlPresetButtonPressedNotification,
            &state->cloneAndStampSettings());
}

void QXBrushControlController::updatePenButtons()
{
    if (!m_currentSettings)
        return;
    m_penAdjustRadiusButton->setPushed(m_currentSettings->penAdjustRadius());
    m_penAdjustOpacityButton->setPushed(m_currentSettings->penAdjustOpacity());
}

void QXBrushControlController::penPressureRadiusButtonClick()
{
    // The button doesn't toggle itself. The reaction is sent first, then both buttons are set from
    // the settings, so they show the stored state even if nothing changed.
    const auto document = m_document.lock();
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdPenAdjustRadius);
    updatePenButtons();
}

void QXBrushControlController::penPressureOpacityButtonClick()
{
    const auto document = m_document.lock();
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(QXUIIdPenAdjustOpacity);
    updatePenButtons();
}
