/*
 * Runs the strip above the layer list, whose buttons add and delete layers, set opacity and blend
 * mode, and open the layer menus. The document is held weakly, and processor and active layer are
 * looked up afresh through it at each use. One set of observers follows the processor and is
 * renewed when the document or its processor changes; a second follows the active layer and is
 * renewed when that changes. Both feed the validate methods, which set titles and enabled states,
 * while the button actions write to the layer or hand over to the menu controller.
 */
#include "Classes/Layers/QXLayersListHeaderController.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Layers/QXLayerPictograms.h"
#include "Classes/Service/Services/QXLayerListProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

const QColor kDefaultBackground(0x22, 0x25, 0x29);
constexpr int kButtonSide = 24;

// The blend-mode menu sends its actions to a layer-menu controller: this one hands them to the header.
class HeaderBlendTarget : public QXLayerMenuController {
public:
    explicit HeaderBlendTarget(QXLayersListHeaderController* header)
        : QXLayerMenuController(nullptr, header)
        , m_header(header)
    {
    }
    // Both overrides only forward, so the layer is changed in the header's own handlers, which
    // also keep the button title in step.
    void menuItemBlendHighlighted(QXSuperMenuItem& sender) override { m_header->menuItemBlendHighlighted(sender); }
    void menuItemBlendPressed(QXSuperMenuItem& sender) override { m_header->menuItemBlendPressed(sender); }

private:
    QXLayersListHeaderController* m_header;
};

QXAbstractButton* makeButton(QWidget* parent, const QString& pictogram, const QString& title = QString())
{
    auto* button = new QXButton(parent);
    // Keeps a click from moving keyboard focus out of the view the user is working in.
    button->setFocusPolicy(Qt::NoFocus);
    button->setBordered(false);
    if (!pictogram.isEmpty())
        button->setImage(qxlayers::pictogram(pictogram));
    if (!title.isEmpty())
        button->setText(title);
    button->setFontColor(QColor(0xC8, 0xCC, 0xD2));
    return button;
}

} // namespace

QXLayersListHeaderController::QXLayersListHeaderController(QWidget* parent)
    : QXViewController(parent)
    , m_addLayerButton(makeButton(this, qxlayers::kAdjustmentIcon))
    , m_deleteLayerButton(makeButton(this, QString(), QStringLiteral("\u2212")))
    , m_opacityLabel(new QXLocalizedTextField(kOpacityTitle, this))
    , m_opacityButtonUnderlay(new QWidget(this))
    , m_opacityButton(makeButton(this, QString(), QStringLiteral("100%")))
    , m_blendModeButton(makeButton(this, QString()))
    , m_listButton(makeButton(this, qxlayers::kLayerSettings))
    , m_layerButton(makeButton(this, qxlayers::kStampedIcon))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // An invalid colour for the key falls back to the built-in dark background.
    palette.setColor(QPalette::Window, background.isValid() ? background : kDefaultBackground);
    setPalette(palette);
    m_addLayerButton->setText(QStringLiteral("+"));
    // Drops the picture set in the initializer list, leaving the plus sign as the button's only
    // content.
    m_addLayerButton->setImage({});
    m_addLayerButton->setToolTip(QStringLiteral("Add Layer"));
    m_deleteLayerButton->setToolTip(QStringLiteral("Delete Layer"));
    // The underlay has the same geometry as the opacity button and serves as the popover's anchor.
    // It stays below the button and lets mouse events through, so clicks still reach the button.
    m_opacityButtonUnderlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_opacityButtonUnderlay->lower();
    m_opacityLabel->setStyleSheet(QStringLiteral("color: %1;").arg(kLabelColor.name()));
    // The modifiers are read at the moment of the click, because clicked() does not carry them and
    // onAddLayer treats Alt differently.
    QObject::connect(m_addLayerButton, &QAbstractButton::clicked, this,
                     [this] { onAddLayer(QApplication::keyboardModifiers()); });
    QObject::connect(m_deleteLayerButton, &QAbstractButton::clicked, this, [this] { onDeleteLayer(); });
    QObject::connect(m_opacityButton, &QAbstractButton::clicked, this, [this] { opacityButtonPressed(); });
    QObject::connect(m_blendModeButton, &QAbstractButton::clicked, this, [this] { blendModeAction(); });
    QObject::connect(m_listButton, &QAbstractButton::clicked, this, [this] { listButtonPressed(); });
    QObject::connect(m_layerButton, &QAbstractButton::clicked, this, [this] { layerButtonPressed(); });
    m_blendTarget = new HeaderBlendTarget(this);
    setFixedHeight(sizeHint().height());
}

QXLayersListHeaderController::~QXLayersListHeaderController()
{
    // Observers go first, since their callbacks use this header and must not run while it is being
    // torn down.
    m_activeLayerObservers.clear();
    m_processorObservers.clear();
    if (m_opacityPopover)
        m_opacityPopover->closePopover();
}

void QXLayersListHeaderController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    const int h = height(), y = (h - kButtonSide) / 2;
    const int labelWidth = m_opacityLabel->sizeHint().width();
    m_opacityLabel->setGeometry(8, 0, labelWidth, h);
    m_opacityButton->setGeometry(12 + labelWidth, y, 44, kButtonSide);
    m_opacityButtonUnderlay->setGeometry(m_opacityButton->geometry());
    // The right-hand buttons are placed from the edge inwards. At width 300, x starts at 294, the
    // layer button lands at 270, the list button at 244, delete at 218 and add at 192, leaving x
    // at 190.
    int x = width() - 6;
    for (QXAbstractButton* button : { m_layerButton, m_listButton, m_deleteLayerButton, m_addLayerButton }) {
        x -= kButtonSide;
        button->setGeometry(x, y, kButtonSide, kButtonSide);
        x -= 2;
    }
    // The blend button stops short of the buttons on the right in a narrow panel.
    const int blendLeft = m_opacityButton->geometry().right() + 6;
    // Width is what remains, capped at 96 and never negative. With a label 50 wide in a 300-wide
    // header, blendLeft is 111 and x is 190, so the button gets 75.
    m_blendModeButton->setGeometry(blendLeft, y, std::max(0, std::min(96, x - 4 - blendLeft)), kButtonSide);
}

// ---------------------------------------------------------------- document

void QXLayersListHeaderController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // notificationObserversForMainModel() and processor() read m_document, so it is set before the
    // base class and the validation below go to work.
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    m_menuController = nullptr; // the next use takes the new document's
    m_blendTarget->setMainModel(mainModel);
    // A processor that is already there will not announce itself, so the observers and button
    // states are set up directly instead of waiting for a notification.
    observeProcessor();
    validateAddDeleteButtons();
    validateActiveLayer();
}

QList<QXNotificationObserverRecord> QXLayersListHeaderController::notificationObserversForMainModel()
{
    const auto model = m_document.lock();
    if (!model)
        return {};
    // The processor comes with the first load and changes with later ones.
    return { QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) {
            observeProcessor();
            validateAddDeleteButtons();
            validateActiveLayer();
        },
        QXDocumentNotification::didChangeImageProcessor(), model->documentObject()) };
}

void QXLayersListHeaderController::observeProcessor()
{
    // Cleared before the null check, so that a document without a processor leaves no subscription
    // to the previous one.
    m_processorObservers.clear();
    const auto images = processor();
    if (!images)
        return;
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorLayersListDidChange, images.get(),
                                      [this](const QXNotification&) { validateAddDeleteButtons(); });
    // A new active layer also affects deletion, because the bottom layer cannot be deleted; hence
    // both validations.
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, images.get(),
                                      [this](const QXNotification&) {
                                          validateActiveLayer();
                                          validateAddDeleteButtons();
                                      });
}

std::shared_ptr<QXRavxProcessor> QXLayersListHeaderController::processor() const
{
    const auto model = m_document.lock();
    return model ? model->imageProcessor() : nullptr;
}

// Null when there is no document, no processor or no active layer, and also when the active layer
// is not a QXIPLayer. Callers treat all these cases alike.
std::shared_ptr<QXIPLayer> QXLayersListHeaderController::activeLayer() const
{
    const auto images = processor();
    return images ? std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer()) : nullptr;
}

QXLayerMenuController* QXLayersListHeaderController::menuController()
{
    if (!m_menuController)
        m_menuController = QXLayerMenuController::layerMenuControllerForDocument(m_document.lock());
    // Set again on each call, not just when the controller is fetched, so the controller gets the
    // current delegate. The cast gives null if the delegate is unset or does not implement the
    // list protocol.
    if (m_menuController)
        m_menuController->setLayerListInstance(dynamic_cast<QXLayerListProtocol*>(m_delegate));
    return m_menuController;
}

// ---------------------------------------------------------------- states

void QXLayersListHeaderController::setAddNewLayerButtonEnabled(bool enabled)
{
    m_addLayerButton->setEnabled(enabled);
}

void QXLayersListHeaderController::validateAddDeleteButtons()
{
    const auto images = processor();
    const auto active = activeLayer();
    // The first entry of layers() counts as the bottom one. With layers A, B and A active, delete
    // is disabled; with B active, it is enabled.
    const bool bottom = images && !images->layers().isEmpty() && images->layers().first() == active;
    m_deleteLayerButton->setEnabled(images && active && !bottom);
    m_addLayerButton->setEnabled(images && images->canAddNewLayers());
}

void QXLayersListHeaderController::validateActiveLayer()
{
    // Dropped before anything else, so changes to the formerly active layer no longer reach the
    // titles.
    m_activeLayerObservers.clear();
    const auto images = processor();
    const auto active = activeLayer();
    if (active) {
        // The callback asks for the active layer again instead of capturing it; a captured shared
        // pointer would keep the layer alive for as long as the observer exists.
        m_activeLayerObservers.emplace_back(kQXImageLayerAmountDidChange, active.get(), [this](const QXNotification&) {
            if (const auto layer = activeLayer())
                setOpacityButtonTitle(layer->amount());
        });
        m_activeLayerObservers.emplace_back(kQXImageLayerBlendModeDidChange, active.get(),
                                            [this](const QXNotification&) { updateBlendModeTitle(); });
    }
    // Compared by address. The initial layer locks the opacity, whereas the blend mode below is
    // locked by position at the bottom of the stack, so the two tests can differ.
    const bool initial = images && active && images->initialLayer()
        && static_cast<QXIPLayer*>(images->initialLayer().get()) == active.get();
    m_opacityButton->setEnabled(active && !initial);
    // Without an active layer the disabled button reads 100%.
    setOpacityButtonTitle(active ? active->amount() : 1.0);
    m_opacityLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg((initial ? kInitialLayerLabelColor : kLabelColor).name()));
    updateBlendModeTitle();
    const bool bottom = images && !images->layers().isEmpty() && images->layers().first() == active;
    m_blendModeButton->setEnabled(active && !bottom);
}

QString QXLayersListHeaderController::opacityTitle(double amount)
{
    // Rounds to the nearest whole percent, halves away from zero: 0.456 gives 46%, 0.125 gives
    // 13%.
    return QString::number(qint64(std::lround(amount * 100.0))) + QLatin1Char('%');
}

void QXLayersListHeaderController::setOpacityButtonTitle(double amount)
{
    m_opacityButton->setText(opacityTitle(amount));
}

void QXLayersListHeaderController::updateBlendModeTitle()
{
    const auto active = activeLayer();
    const auto mode = active ? active->blendMode() : nullptr;
    // The mode's name doubles as its localization key; with no layer or no mode the title is
    // empty.
    m_blendModeButton->setText(mode ? QXSLocalization::localizedStringForKey(mode->name()) : QString());
}

// ---------------------------------------------------------------- actions

void QXLayersListHeaderController::keepPushedWhileOpen(const std::shared_ptr<QXSuperMenu>& menu, QXAbstractButton* button)
{
    const QPointer<QXAbstractButton> pushed(button);
    // A callback the menu already has is kept and runs first, since setting a new one would
    // otherwise discard it.
    const auto previous = menu->closeCallback();
    menu->setCloseCallback([previous, pushed] {
        if (previous)
            previous();
        if (pushed)
            pushed->setPushed(false);
    });
    button->setPushed(true);
    m_menu = menu;
}

void QXLayersListHeaderController::showMenu(const std::shared_ptr<QXSuperMenu>& menu, QXAbstractButton* sender)
{
    if (!menu)
        return;
    // Done before the menu is shown, so that a close arriving while it is being shown still
    // releases the button.
    keepPushedWhileOpen(menu, sender);
    if (QXLayerMenuController* controller = menuController())
        controller->showMenu(menu, sender);
    else
        menu->show(sender);
}

void QXLayersListHeaderController::onAddLayer(Qt::KeyboardModifiers modifiers)
{
    QXLayerMenuController* controller = menuController();
    if (!controller)
        return;
    if (modifiers & Qt::AltModifier) {
        // Alt skips the menu and adds an adjustment layer at once, passing false for the effect
        // list.
        controller->addAdjustmentLayerActionShowEffectListController(false);
        // No menu opens on this path, so no close callback will release the button.
        m_addLayerButton->setPushed(false);
        return;
    }
    const auto menu = controller->addLayerContextMenu();
    menu->settings().setArrowDirection(kArrowDirection);
    for (const auto& item : menu->items()) {
        item->settings().setLeftMargin(14);
        item->settings().setRightMargin(24);
    }
    showMenu(menu, m_addLayerButton);
}

void QXLayersListHeaderController::onDeleteLayer()
{
    // The header never removes layers itself; without a delegate the click does nothing.
    if (m_delegate)
        m_delegate->removeSelectedLayers();
}

void QXLayersListHeaderController::opacityButtonPressed()
{
    const auto active = activeLayer();
    if (!active)
        return;
    // The whole popover runs in percent, so its reset writes the full amount back.
    auto* content = new QXSingleSliderPopoverController;
    content->minValue = 0;
    content->maxValue = 100;
    // The layer's amount runs from 0 to 1, the slider from 0 to 100: an amount of 0.35 starts the
    // slider at 35.
    content->initialValue = active->amount() * 100.0;
    content->defaultValue = 100;
    const QPointer<QXLayersListHeaderController> self(this);
    // The active layer is looked up on every change, so if another becomes active while the
    // popover is open, the slider writes to that one. A value of 55 becomes 0.55, and the clamp
    // keeps rounding or stray values within 0 to 1.
    content->valueDidChangeBlock = whileAlive(self, [](auto* self, double percent) {
        const double amount = std::clamp(percent / 100.0, 0.0, 1.0);
        if (const auto layer = self->activeLayer())
            layer->setAmount(amount);
        self->setOpacityButtonTitle(amount);
    });
    // Called by hand once range, start value and callback are in place, so the view can be built
    // from them.
    content->viewDidLoad();
    m_opacityPopover = content;
    auto* popover = new QXASuperPopoverController(content, window());
    KRCommon::setupPopoverController(popover, QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    popover->popoverOffset = QPointF(-7, 0);
    popover->setContentEdgeInsets({ 6, 11, 8, 11 });
    const QPointer<QXAbstractButton> button(m_opacityButton);
    // Guarded by the button, not the header, as the button is all that the callback touches.
    popover->setCloseCallback(whileAlive(button, [](auto* button) { button->setPushed(false); }));
    m_opacityButton->setPushed(true);
    popover->presentPopoverFromRect(QRectF(m_opacityButtonUnderlay->rect()), m_opacityButtonUnderlay, kArrowDirection,
                                    false);
}

void QXLayersListHeaderController::blendModeAction()
{
    const auto model = m_document.lock();
    const auto active = activeLayer();
    if (!model || !active)
        return;
    m_blendTarget->setLayer(active);
    // Passing m_blendTarget as the target brings the menu's highlight and press actions back to
    // this header. The target is given the layer beforehand, so it is ready when the first action
    // arrives.
    const auto menu
        = QXLayerMenuController::blendModeMenuForLayer(active, model->historyManager(), m_blendTarget, true);
    if (!menu)
        return;
    // The header's own button, not the controller's anchor: the menu opens no submenus.
    keepPushedWhileOpen(menu, m_blendModeButton);
    menu->show(m_blendModeButton);
}

// Previews a mode: merely moving over an item writes its mode into the active layer, so the
// picture can follow the pointer before anything is chosen.
void QXLayersListHeaderController::menuItemBlendHighlighted(QXSuperMenuItem& item)
{
    m_blendModeButton->setText(item.title());
    if (const auto layer = activeLayer())
        layer->setBlendMode(item.representedObject().value<std::shared_ptr<QXBlendMode>>());
}

void QXLayersListHeaderController::menuItemBlendPressed(QXSuperMenuItem& item)
{
    // Leaves exactly the pressed item checked by switching all the others off.
    if (QXSuperMenu* menu = item.menu())
        for (const auto& other : menu->items())
            other->setState(other.get() == &item ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    // Applies the mode through the same path as the preview, so a press works even if no highlight
    // came before it.
    menuItemBlendHighlighted(item);
    const auto layer = activeLayer();
    // Read back from the layer, so the event reports the mode the layer really holds; with no
    // layer or mode it carries an empty name.
    const auto mode = layer ? layer->blendMode() : nullptr;
    fireEvent(QXEditImageScreenAction::layerBlendSelection(mode ? mode->name() : QString()));
}

void QXLayersListHeaderController::listButtonPressed()
{
    QXLayerMenuController* controller = menuController();
    if (!controller)
        return;
    // The active layer may be null here. If no menu comes back, the button is left unpushed, as
    // showMenu has not run yet.
    const auto menu = controller->contextMenuForLayer(activeLayer());
    if (!menu)
        return;
    menu->settings().setArrowDirection(kArrowDirection);
    menu->settings().setPopoverOffset(QPointF(-5, 0));
    showMenu(menu, m_listButton);
}

void QXLayersListHeaderController::layerButtonPressed()
{
    QXLayerMenuController* controller = menuController();
    if (!controller)
        return;
    const auto menu = controller->layersMenu();
    menu->settings().setArrowDirection(kArrowDirection);
    const auto active = activeLayer();
    for (const auto& item : menu->items())
        item->setRepresentedObject(QVariant::fromValue(std::static_pointer_cast<QXLayerProtocol>(active)));
    showMenu(menu, m_layerButton);
}
