/*
 * Ties one filter row's header to the layer behind its view model. Model changes arrive in
 * handleChangesWith, which lets the base class fill the row and then decides again which buttons
 * show. Clicks on the enable and reset buttons change that layer and send a mark through the main
 * model's reaction. The layer is looked up afresh through filterLayer, so the class keeps no
 * pointer to it and tolerates a row without a model.
 */
#include "Classes/Panels/Effects/Vtr/QXVtrAdjustListHeaderController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QMouseEvent>

QXVtrAdjustListHeaderController::QXVtrAdjustListHeaderController(QWidget* parent)
    : QXAdjustListHeaderController(parent)
    , m_resetButton(new QXButton(this))
{
    setFixedHeight(int(kVtrHeight));
    maskImageView()->hide();
    nameButton()->setMouseOverFontColor(QColor());
    nameButton()->setPushedFontColor(QColor());
    // Presses on the name fall through to this header, whose own handlers ignore them, so they
    // carry on to the parent.
    nameButton()->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_resetButton->setText(QStringLiteral("↺"));
    m_resetButton->setBordered(false);
    m_resetButton->setFocusPolicy(Qt::NoFocus);
    m_resetButton->setFixedSize(22, 22);
    m_resetButton->hide();
    QObject::connect(m_resetButton, &QAbstractButton::clicked, this, [this] { resetAction(); });
    // The enable button reports its new state to the layer before the command goes out.
    enableButton()->disconnect(this);
    QObject::connect(enableButton(), &QAbstractButton::clicked, this, [this] {
        // Flipping comes first because btnEnablePressed copies the pushed state into the layer;
        // called earlier, it would write the state being left.
        enableButton()->setPushed(!enableButton()->pushed());
        btnEnablePressed();
    });
}

std::shared_ptr<QXIPLayer> QXVtrAdjustListHeaderController::filterLayer() const
{
    const auto vm = headerViewModel();
    return vm && vm->model() ? vm->model()->layer() : nullptr;
}

bool QXVtrAdjustListHeaderController::sendMark(qint64 mark) const
{
    const auto vm = headerViewModel();
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(vm && vm->model() ? vm->model()->mainModel() : nullptr);
    const auto reaction = doc ? doc->reaction() : nullptr;
    return reaction && reaction->reactionMark(mark);
}

void QXVtrAdjustListHeaderController::handleChangesWith(QXAbstractModel* model)
{
    QXAdjustListHeaderController::handleChangesWith(model);
    // The base update runs first, so the hidden mask, the hover state and the empty pictogram set
    // here have the last word.
    maskImageView()->hide();
    const auto vm = headerViewModel();
    validateMouseOverButtonsWithStatus(vm && vm->mouseOver());
    nameButton()->setPictogram(QPixmap());
}

// A missing layer counts as disabled, so the enable button is shown and reset is hidden.
void QXVtrAdjustListHeaderController::validateMouseOverButtonsWithStatus(bool mouseOver)
{
    const auto layer = filterLayer();
    const bool enabled = layer && layer->isEnabled();
    if (mouseOver && enabled) {
        m_resetButton->show();
        enableButton()->show();
    } else {
        m_resetButton->hide();
        enableButton()->setVisible(!enabled);
    }
    // Places reset 2 points left of the enable button and centres it vertically: with that button
    // at x 270 and a height of 39, it lands at x 246, y 8.
    m_resetButton->move(enableButton()->x() - m_resetButton->width() - 2, (height() - m_resetButton->height()) / 2);
}

void QXVtrAdjustListHeaderController::btnEnablePressed()
{
    if (const auto layer = filterLayer())
        layer->setEnabled(enableButton()->pushed());
    sendMark(QXUIIdFilterEnable);
}

void QXVtrAdjustListHeaderController::resetAction()
{
    // The mark goes out before the layer changes, the reverse of btnEnablePressed, and its result
    // does not stop the reset.
    sendMark(QXUIIdFilterReset);
    const auto layer = filterLayer();
    if (!layer)
        return;
    layer->resetEffects();
    layer->setBlendMode(std::make_shared<QXBlendMode>());
    layer->setBlendModeModified(false);
}

void QXVtrAdjustListHeaderController::setExpanded(bool expanded)
{
    m_expanded = expanded;
    expandButton()->setPushed(expanded); // the chevron points down while expanded
}

// Compares pointers with the parent's list; a lone filter is both first and last, and a layer
// without a parent is neither.
bool QXVtrAdjustListHeaderController::isFirstFilter() const
{
    const auto layer = filterLayer();
    const auto parent = layer ? std::dynamic_pointer_cast<QXIPLayer>(layer->parent()) : nullptr;
    return parent && !parent->layers().isEmpty() && parent->layers().first() == layer;
}

bool QXVtrAdjustListHeaderController::isLastFilter() const
{
    const auto layer = filterLayer();
    const auto parent = layer ? std::dynamic_pointer_cast<QXIPLayer>(layer->parent()) : nullptr;
    return parent && !parent->layers().isEmpty() && parent->layers().last() == layer;
}

void QXVtrAdjustListHeaderController::mousePressEvent(QMouseEvent* event)
{
    // No menu and no click on the strip; presses still reach the list below.
    event->ignore();
}

void QXVtrAdjustListHeaderController::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}
