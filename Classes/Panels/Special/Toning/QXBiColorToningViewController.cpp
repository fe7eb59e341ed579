/*
 * Edits the two colours of a toning effect, either from a menu of preset pairs or one at a time in
 * a colour panel. Colours are kept in the effect's parameters as hue, saturation and lightness for
 * each side; writeColor and colorOf convert to and from QColor, and updateUI redraws the widgets
 * from the parameters. A preset is written as one history step, while a colour picked by hand also
 * sets the preset back to Custom. The menu has to be built before the first configureView so that
 * the current preset can be marked.
 */
#include "Classes/Panels/Special/Toning/QXBiColorToningViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Special/Toning/GradientView.h"
#include "Classes/Service/Settings/QXBiColorSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double kSliderRow = 38;
constexpr double kSwatchRow = 28;

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// A preset entry showing its pair beside its title ("Custom" shows none).
class QXBiColorMenuItem : public QXASuperMenuItem {
public:
    QXBiColorMenuItem(const QString& title, qint64 tag, const QColor& top, const QColor& bottom)
        : QXASuperMenuItem(title)
        , topColor(top)
        , bottomColor(bottom)
    {
        // The base class gets only the title; the tag is what later links this entry to the Preset
        // parameter.
        setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
        setTag(tag);
    }
    QWidget* createView(QWidget* parent) override
    {
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(18, 2, 12, 2);
        auto* swatch = new GradientView(row);
        swatch->setFixedSize(34, 16);
        swatch->setTopColor(topColor);
        swatch->setBottomColor(bottomColor);
        // Custom carries two invalid colours, so its swatch is hidden. The layout gives a hidden
        // widget no room, and the label moves to the left edge.
        swatch->setVisible(topColor.isValid() && bottomColor.isValid());
        line->addWidget(swatch);
        auto* label = new QLabel(title(), row);
        QPalette palette = label->palette();
        // The state is read once, while the row is built; a later setState does not recolour an
        // existing row.
        palette.setColor(QPalette::WindowText, state() == OnState ? QColor(0x4a, 0x9e, 0xff) : QColor(Qt::white));
        label->setPalette(palette);
        line->addWidget(label, 1);
        row->setFixedHeight(22);
        return row;
    }
    QColor topColor, bottomColor;
};
} // namespace

const QList<std::optional<QXBiColorToningViewController::Preset>>& QXBiColorToningViewController::presetTable()
{
    // An empty optional becomes a separator, and a preset without a title is told apart by its
    // swatch alone. Tags must be unique, and since the Preset parameter stores ten times the tag,
    // renumbering them would change what stored values mean. Tag 0 is kept for Custom.
    static const QList<std::optional<Preset>> table {
        Preset { 1, QStringLiteral("Brown"), rgb(59, 0, 0), rgb(241, 215, 70) },
        Preset { 2, QString(), rgb(84, 25, 0), rgb(238, 202, 91) },
        Preset { 3, QString(), rgb(191, 69, 0), rgb(255, 242, 13) },
        std::nullopt,
        Preset { 4, QStringLiteral("Cool/Warm"), rgb(0, 91, 163), rgb(242, 196, 13) },
        Preset { 5, QString(), rgb(0, 75, 160), rgb(242, 150, 13) },
        Preset { 6, QString(), rgb(0, 32, 70), rgb(219, 127, 13) },
        std::nullopt,
        Preset { 7, QStringLiteral("Green/Brown"), rgb(9, 61, 0), rgb(255, 211, 10) },
        Preset { 8, QString(), rgb(33, 50, 0), rgb(242, 219, 80) },
        Preset { 9, QString(), rgb(106, 113, 0), rgb(255, 219, 33) },
        std::nullopt,
        Preset { 10, QStringLiteral("Moss"), rgb(2, 50, 0), rgb(185, 211, 91) },
        Preset { 11, QString(), rgb(145, 136, 0), rgb(240, 200, 53) },
        Preset { 12, QString(), rgb(9, 60, 65), rgb(202, 217, 141) },
        std::nullopt,
        Preset { 13, QStringLiteral("Violet/Pink"), rgb(90, 3, 83), rgb(188, 120, 105) },
        Preset { 14, QString(), rgb(104, 2, 42), rgb(187, 120, 105) },
        Preset { 15, QString(), rgb(204, 51, 76), rgb(202, 105, 38) },
        std::nullopt,
        Preset { 0, QStringLiteral("Custom"), QColor(), QColor() },
    };
    return table;
}

QXBiColorToningViewController::QXBiColorToningViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXBiColorToningViewController::~QXBiColorToningViewController()
{
    // The connection's context is the shared panel, which outlives this controller, so Qt would
    // not remove it when the controller is destroyed.
    if (m_colorConnection)
        QObject::disconnect(m_colorConnection);
}

QXSegmentModeEffectViewController::SettingsMaker QXBiColorToningViewController::effectSettingsClass() const
{
    return &settingsOf<QXBiColorSettings>;
}

QSizeF QXBiColorToningViewController::preferredContentSize() const
{
    // The height adds up to 26 + 2 * 28 + 2 * 38 + 16 = 174, covering the top row, two colour
    // rows, two sliders and the margins.
    return { 0, 26 + kSwatchRow * 2 + kSliderRow * 2 + 16 };
}

QColorDialog* QXBiColorToningViewController::sharedColorPanel()
{
    // One dialog serves every controller. The pointer clears itself if the dialog is destroyed,
    // and the next call then builds a new one.
    static QPointer<QColorDialog> panel;
    if (!panel) {
        panel = new QColorDialog;
        // With no OK or Cancel button, colours are taken live from currentColorChanged as the user
        // moves through them.
        panel->setOption(QColorDialog::NoButtons);
        panel->setOption(QColorDialog::DontUseNativeDialog);
        panel->setModal(false);
        // Closing only hides the dialog, so connections made to it and its position stay valid for
        // the next show.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return panel;
}

void QXBiColorToningViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    m_presetButton = new QXAbstractButton(this);
    m_presetButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Presets")));
    m_presetView = new GradientView(this);
    m_presetView->setFixedSize(40, 20);
    operationButton()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Edit Gradient")));
    top->addWidget(m_presetView);
    top->addWidget(m_presetButton, 1);
    top->addWidget(operationButton());
    column->addLayout(top);
    auto* colours = new QGridLayout;
    // The two buttons are passed by reference to pointers, so the call fills in the member fields
    // directly; the grid places them afterwards.
    const auto makeSwatch = [this](const QString& title, QXAbstractButton*& swatch, QXAbstractButton*& box) {
        box = new QXAbstractButton(this);
        box->setText(QXSLocalization::localizedStringForKey(title));
        box->setBordered(false);
        swatch = new QXAbstractButton(this);
        swatch->setFixedSize(44, int(kSwatchRow) - 8);
    };
    makeSwatch(QStringLiteral("Top Color"), m_topColorButton, m_topColorCheckbox);
    makeSwatch(QStringLiteral("Bottom Color"), m_bottomColorButton, m_bottomColorCheckbox);
    colours->addWidget(m_topColorCheckbox, 0, 0);
    colours->addWidget(m_topColorButton, 0, 1, Qt::AlignRight);
    colours->addWidget(m_bottomColorCheckbox, 1, 0);
    colours->addWidget(m_bottomColorButton, 1, 1, Qt::AlignRight);
    column->addLayout(colours);
    m_amountContainer = new QXContainer(this);
    m_amountContainer->setFixedHeight(int(kSliderRow));
    m_blendContainer = new QXContainer(this);
    m_blendContainer->setFixedHeight(int(kSliderRow));
    column->addWidget(m_amountContainer);
    column->addWidget(m_blendContainer);
    connect(m_presetButton, &QAbstractButton::clicked, this, [this] {
        // The menu is made further down in setupPresetsMenu, so it is looked up at click time and
        // not captured.
        if (m_presetsMenu)
            m_presetsMenu->show(m_presetButton);
    });
    connect(m_topColorButton, &QAbstractButton::clicked, this, [this] { topColorButtonPressed(); });
    connect(m_bottomColorButton, &QAbstractButton::clicked, this, [this] { bottomColorButtonPressed(); });
    connect(m_topColorCheckbox, &QAbstractButton::clicked, this, [this] {
        // The state is flipped first because the handler writes the parameter from the new pushed
        // state.
        m_topColorCheckbox->setPushed(!m_topColorCheckbox->pushed());
        topColorCheckboxPressed();
    });
    connect(m_bottomColorCheckbox, &QAbstractButton::clicked, this, [this] {
        m_bottomColorCheckbox->setPushed(!m_bottomColorCheckbox->pushed());
        bottomColorCheckboxPressed();
    });
    // Must come before configureView, whose updateUI marks the entry of the current preset and
    // would find no menu otherwise.
    setupPresetsMenu();
    configureView();
}

void QXBiColorToningViewController::setupPresetsMenu()
{
    m_presetsMenu = std::make_shared<QXASuperMenu>();
    // The entries' actions hold only this guarded pointer, so an action that fires after the
    // controller is gone does nothing.
    QPointer<QXBiColorToningViewController> guard(this);
    for (const auto& preset : presetTable()) {
        if (!preset) {
            m_presetsMenu->addItem(QXSuperMenuItem::separatorItem());
            continue;
        }
        auto item = std::make_shared<QXBiColorMenuItem>(
            QXSLocalization::localizedStringForKey(preset->title), preset->tag, preset->top, preset->bottom);
        item->setAction(
            whileAlive(guard, [](auto* self, QXSuperMenuItem& chosen) { self->presetChoosen(chosen); }));
        m_presetsMenu->addItem(item);
    }
    // Custom is marked until updateUI reads the real value from the Preset parameter.
    selectMenuItemWithTag(0);
}

void QXBiColorToningViewController::configureEffectItems()
{
    QXSegmentModeEffectViewController::configureEffectItems();
    // The base class may call this before the view is loaded; configureView then returns at once
    // and viewDidLoad calls it again.
    configureView();
}

void QXBiColorToningViewController::configureView()
{
    if (!isViewLoaded())
        return;
    // Cleared first so that no parameter of the previous effect remains, even when there is no
    // effect now.
    m_parameters.clear();
    const auto model = viewModel();
    if (const auto effect = model ? model->effect() : nullptr)
        for (const auto& p : effect->parameters())
            m_parameters.insert(p->identifier(), p);
    configureContainer(m_amountContainer, QStringLiteral("Amount"));
    configureContainer(m_blendContainer, QStringLiteral("Blend"));
    updateUI();
}

QColor QXBiColorToningViewController::colorOf(bool top) const
{
    const QString side = top ? QStringLiteral("Top") : QStringLiteral("Bottom");
    const auto component = [&](const QString& name) {
        const auto p = parameter(name + side);
        // Each value is divided by its parameter's maximum to give the 0 to 1 that Qt expects: 90
        // of 360 becomes 0.25. A missing parameter or a maximum of 0 gives 0, and values outside
        // the range are clamped.
        return p && p->maxValue() != 0 ? std::clamp(p->value() / p->maxValue(), 0.0, 1.0) : 0.0;
    };
    // The parameter called Lightness holds the value component of HSV, not HSL lightness;
    // writeColor uses the same meaning, and the two have to agree.
    return QColor::fromHsvF(float(component(QStringLiteral("Hue"))), float(component(QStringLiteral("Saturation"))),
        float(component(QStringLiteral("Lightness"))));
}

void QXBiColorToningViewController::updateUI()
{
    // The widgets are all made in viewDidLoad, so this one stands for the rest.
    if (!m_topColorButton)
        return;
    const QColor top = colorOf(true), bottom = colorOf(false);
    // The same colour is given for all three backgrounds, so the swatch keeps its colour whatever
    // state the button is in.
    m_topColorButton->setBackgroundColors(top, top, top);
    m_bottomColorButton->setBackgroundColors(bottom, bottom, bottom);
    const auto enabled = [this](const QString& name) {
        const auto p = parameter(name);
        // Any value with a non-zero integer part counts as on, so both the 1 written with a preset
        // and the 10 written by the checkboxes do.
        return p && qint64(p->value()) != 0;
    };
    m_topColorCheckbox->setPushed(enabled(QStringLiteral("TopColorEnabled")));
    m_bottomColorCheckbox->setPushed(enabled(QStringLiteral("BottomColorEnabled")));
    m_presetView->setTopColor(top);
    m_presetView->setBottomColor(bottom);
    const auto preset = parameter(QStringLiteral("Preset"));
    // Undoes the factor used in presetChoosen: 70 gives tag 7. Values from 0 to 9 and a missing
    // parameter give 0, which is Custom.
    selectMenuItemWithTag(preset ? qint64(preset->value()) / 10 : 0);
}

void QXBiColorToningViewController::selectMenuItemWithTag(qint64 tag)
{
    if (!m_presetsMenu)
        return;
    // Every entry is set, not just the new one, so the former mark goes away. Separators are
    // excluded because their tag could equal the one searched for, such as 0.
    for (const auto& item : m_presetsMenu->items())
        item->setState(!item->isSeparatorItem() && item->tag() == tag ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
}

void QXBiColorToningViewController::setParameter(const QString& identifier, double value)
{
    if (const auto p = parameter(identifier))
        p->setValue(value);
}

void QXBiColorToningViewController::writeColor(bool top, const QColor& color)
{
    const QString side = top ? QStringLiteral("Top") : QStringLiteral("Bottom");
    const QColor hsv = color.toHsv();
    // An achromatic colour has hue −1 in Qt: stored as 0.
    const double hue = std::max(0.0, double(hsv.hsvHueF()));
    const auto scaled = [&](const QString& name, double component) {
        // Scales the 0 to 1 component up to the parameter's own range. Brown's top colour 59, 0, 0
        // has hue 0, saturation 1 and value 59 / 255 = 0.231, so with maxima of 100 it is stored
        // as 0, 100 and about 23.1.
        if (const auto p = parameter(name + side))
            p->setValue(component * p->maxValue());
    };
    scaled(QStringLiteral("Hue"), hue);
    scaled(QStringLiteral("Saturation"), hsv.hsvSaturationF());
    scaled(QStringLiteral("Lightness"), hsv.valueF());
}

void QXBiColorToningViewController::presetChoosen(QXSuperMenuItem& item)
{
    const qint64 tag = item.tag();
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    // The colours live only in the derived entry class; for any other item the cast gives null and
    // the colours are left alone.
    const auto* chosen = dynamic_cast<QXBiColorMenuItem*>(&item);
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    // Without a document the effect's own history is used. If there is none at all, the values are
    // still written, just without a step of their own.
    const auto history = document ? document->historyManager() : (effect ? effect->historyManager() : nullptr);
    // A preset is one step: registered once, the values below written with registration off.
    if (history && effect) {
        // Has to run before registration is switched off, and before any value changes.
        history->registerHistoryWithActionName(QStringLiteral("%1: %2").arg(effect->fullName().value_or(effect->name()),
            QXSLocalization::localizedStringForKey(QStringLiteral("Preset Changed"))));
        history->setDisableHistoryRegistration(true);
    }
    // Tag 4 is stored as 40, which updateUI divides by 10 again.
    setParameter(QStringLiteral("Preset"), double(10 * tag));
    selectMenuItemWithTag(tag);
    // Custom has no pair to write, so choosing it keeps the current colours and their switches and
    // changes only the preset.
    if (tag != 0 && chosen) {
        writeColor(true, chosen->topColor);
        writeColor(false, chosen->bottomColor);
        setParameter(QStringLiteral("TopColorEnabled"), 1);
        setParameter(QStringLiteral("BottomColorEnabled"), 1);
    }
    // Uses the same condition as the block that switched registration off. Nothing may return
    // between the two, or later edits would go unrecorded.
    if (history && effect)
        history->setDisableHistoryRegistration(false);
    updateUI();
}

void QXBiColorToningViewController::colorButtonPressed(bool top)
{
    QColorDialog* panel = sharedColorPanel();
    // The former connection may belong to the other side: left in place, loading the bottom colour
    // into the panel would write it to the top one.
    if (m_colorConnection)
        QObject::disconnect(m_colorConnection);
    // Rewired only after the colour is set, so setting it changes nothing.
    panel->setCurrentColor(colorOf(top));
    QPointer<QXBiColorToningViewController> guard(this);
    // The side is captured by value, so the panel goes on editing the swatch it was opened for
    // until another one is pressed.
    m_colorConnection = QObject::connect(panel, &QColorDialog::currentColorChanged, panel,
        whileAlive(guard, [top](auto* self, const QColor& color) { self->colorChanged(top, color); }));
    panel->show();
    panel->raise();
}

void QXBiColorToningViewController::colorChanged(bool top, const QColor& color)
{
    writeColor(top, color);
    // A colour changed by hand no longer matches the preset pair, so the preset becomes Custom;
    // updateUI then repaints the swatches with the colour just stored.
    setParameter(QStringLiteral("Preset"), 0);
    selectMenuItemWithTag(0);
    updateUI();
}

void QXBiColorToningViewController::topColorCheckboxPressed()
{
    // Only the switch is written: the side's colour and the chosen preset stay, so switching it on
    // again brings back the same colour.
    setParameter(QStringLiteral("TopColorEnabled"), m_topColorCheckbox->pushed() ? 10 : 0);
}

void QXBiColorToningViewController::bottomColorCheckboxPressed()
{
    setParameter(QStringLiteral("BottomColorEnabled"), m_bottomColorCheckbox->pushed() ? 10 : 0);
}
