/*
 * Holds one slider as the content of a popover. The owner fills in the public settings,
 * viewDidLoad() copies them to the slider and fixes the size, and from then on the slider reports
 * through the change blocks. setCursorUpdateBlock() puts its own change block on the slider, which
 * still forwards to valueDidChangeBlock. The enclosing popover is looked up on each request and
 * not stored.
 */
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"

#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

QXSingleSliderPopoverController::QXSingleSliderPopoverController(QWidget* parent)
    : QXBundleViewController(parent)
    , m_slider(new QXZevraneSliderView(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // The popover's keys reach the slider: a typed number sets the value.
    setFocusProxy(m_slider);
}

void QXSingleSliderPopoverController::viewDidLoad()
{
    // A setting left empty keeps whatever the slider already has. The range goes in before the
    // initial value, so the value meets its final limits.
    if (minValue)
        m_slider->setMinimumValue(*minValue);
    if (maxValue)
        m_slider->setMaximumValue(*maxValue);
    if (defaultValue)
        m_slider->setDefaultValue(*defaultValue);
    if (initialValue)
        m_slider->setValue(*initialValue);
    m_slider->setFillValueFrom(fillFromValue);
    m_slider->setDidChangeBlock(valueDidChangeBlock);
    m_slider->setDidEndChangingBlock(valueDidEndChangingBlock);
    // A width of 0 stands for the default and is written back, so later reads see 127; sizeHint()
    // makes the same choice for calls before loading.
    if (width == 0)
        width = kDefaultWidth;
    m_slider->setFixedWidth(int(width));
    m_slider->move(0, 0);
    m_slider->resize(int(width), m_slider->sizeHint().height());
    setFixedSize(int(width), m_slider->sizeHint().height());
}

QSize QXSingleSliderPopoverController::sizeHint() const
{
    return QSize(int(width == 0 ? kDefaultWidth : width), m_slider->sizeHint().height());
}

QXSuperPopoverController* QXSingleSliderPopoverController::superPopoverController() const
{
    return QXSuperPopoverController::popoverControllerIfAvailable(
        const_cast<QXSingleSliderPopoverController*>(this));
}

void QXSingleSliderPopoverController::updateSliderValue(double value)
{
    m_slider->setValue(value);
}

void QXSingleSliderPopoverController::closePopover()
{
    if (QXSuperPopoverController* popover = superPopoverController())
        popover->closePopover();
}

void QXSingleSliderPopoverController::setCursorUpdateBlock(std::function<std::optional<QCursor>()> block)
{
    m_cursorUpdateBlock = std::move(block);
    // The slider keeps this block, so it holds a guarded pointer that turns null once the
    // controller is destroyed. valueDidChangeBlock is read at each change, so replacing it later
    // takes effect.
    QPointer<QXSingleSliderPopoverController> self(this);
    m_slider->setDidChangeBlock([self](double value) {
        if (!self)
            return;
        if (self->valueDidChangeBlock)
            self->valueDidChangeBlock(value);
        self->updateSliderSlidingCursor();
    });
}

void QXSingleSliderPopoverController::updateSliderSlidingCursor()
{
    if (!m_cursorUpdateBlock)
        return;
    // An empty answer leaves the slider's present sliding cursor in place.
    if (auto cursor = m_cursorUpdateBlock())
        m_slider->setSlidingCursor(*cursor);
}

QRectF QXSingleSliderPopoverController::selectedItemRectForSuperPopover(QXSuperPopoverController*)
{
    if (!m_slider)
        return QRectF();
    return m_slider->knobRectFlipped(false).translated(m_slider->pos());
}
