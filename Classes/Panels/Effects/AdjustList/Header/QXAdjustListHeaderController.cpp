/*
 * Paints the header strip of a filter row and turns clicks on it into actions of its view model. A
 * click calls the view model, which acts on the filter or its own flags, and its notifications
 * come back to handleChangesOnMain, which copies the state into the buttons, the mask thumbnail
 * and the layout. The press, move and release handlers tell a click on the strip from a drag and
 * leave left presses unaccepted, so the parent sees them too. The brush menu comes from one
 * presenter shared by the headers.
 */
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"

#include "Classes/Panels/Effects/AdjustList/QXAdjustListPictograms.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// Built on first use and shared by every header, so the presenter can be set before any header
// exists.
QXAdjustListHeaderController::BrushMenuPresenter& brushMenuPresenter()
{
    static QXAdjustListHeaderController::BrushMenuPresenter presenter;
    return presenter;
}

constexpr int kMargin = 8;
constexpr int kButtonSide = 22;

QXAbstractButton* makeIconButton(QWidget* parent, const QString& pictogram, const QString& identifier)
{
    auto* button = new QXButton(parent);
    button->setIdentifier(identifier);
    button->setImage(qxadjustlist::pictogram(pictogram, false));
    button->setPushedImage(qxadjustlist::pictogram(pictogram, true));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setFocusPolicy(Qt::NoFocus);
    // Flat: the pushed state shows in the pictogram's colour.
    button->setBordered(false);
    return button;
}
} // namespace

QColor QXAdjustListHeaderController::nameDefaultFontColor()
{
    static const QColor color(Qt::white);
    return color;
}

QColor QXAdjustListHeaderController::nameSelectedFontColor()
{
    static const QColor color(QStringLiteral("#FDB841"));
    return color;
}

void QXAdjustListHeaderController::setBrushMenuPresenter(BrushMenuPresenter presenter)
{
    // Replaces the former presenter; an empty function turns the brush menu off.
    brushMenuPresenter() = std::move(presenter);
}

void QXAdjustListHeaderController::registerClass()
{
    QXProperClass::registerClass<QXAdjustListHeaderController, QXAdjustListHeaderProtocol>(kClassName);
}

QXAdjustListHeaderController::QXAdjustListHeaderController(QWidget* parent)
    : QXMaskPreviewController(parent)
    , m_nameButton(new QXButton(this))
    , m_enableButton(makeIconButton(this, qxadjustlist::kEnablePictogram, QStringLiteral("filterEnable")))
    , m_brushButton(makeIconButton(this, qxadjustlist::kBrushPictogram, QStringLiteral("filterBrush")))
    , m_expandButton(makeIconButton(this, qxadjustlist::kExpandPictogram, QStringLiteral("filterExpand")))
    , m_lockImageView(new QWidget(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_nameButton->setFocusPolicy(Qt::NoFocus);
    m_nameButton->setBordered(false);
    m_nameButton->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 12));
    m_nameButton->setFontColor(nameDefaultFontColor());
    m_lockImageView->hide();
    // With this as the context object, Qt drops the connections when the header is destroyed, so
    // the lambdas cannot run on a dead one.
    QObject::connect(m_nameButton, &QAbstractButton::clicked, this, [this] { clickOnName(); });
    QObject::connect(m_brushButton, &QAbstractButton::clicked, this, [this] { clickOnBrush(); });
    QObject::connect(m_enableButton, &QAbstractButton::clicked, this, [this] { clickOnEnable(); });
    QObject::connect(m_expandButton, &QAbstractButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->swithExpandStateAction();
    });
    setFixedHeight(int(kHeight));
    maskImageView()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

QXAdjustListHeaderController::~QXAdjustListHeaderController()
{
    // The view model is shared and may outlive this view, so the observer has to be taken off
    // here.
    if (m_viewModel)
        m_viewModel->removeObserver(this);
}

QSize QXAdjustListHeaderController::sizeHint() const
{
    return { 240, int(kHeight) };
}

void QXAdjustListHeaderController::setHeaderViewModel(const std::shared_ptr<QXAdjustListHeaderViewModel>& viewModel)
{
    // A null model is accepted, but viewDidLoad runs only for a new, non-null one. It takes the
    // filter's name and notifies the observers, so the strip need not wait for the filter's next
    // change.
    if (qxReplaceObservedModel(m_viewModel, viewModel, this) && m_viewModel)
        m_viewModel->viewDidLoad();
}

QString QXAdjustListHeaderController::representedObjectIdentifier() const
{
    const auto filter = layer();
    return filter ? filter->identifier() : QString();
}

void QXAdjustListHeaderController::updateBorderHidden(bool hidden, const QString& borderBackgroundImage)
{
    m_borderHidden = hidden;
    m_borderImage = borderBackgroundImage;
    update();
}

void QXAdjustListHeaderController::clickOnHeader()
{
    if (m_viewModel)
        m_viewModel->swithExpandStateAction();
}

void QXAdjustListHeaderController::clickOnName()
{
    if (m_viewModel)
        m_viewModel->showMenuAction();
}

void QXAdjustListHeaderController::clickOnBrush()
{
    // The pushed look stands for brush mode and is set from inBrushMode in handleChangesOnMain, so
    // a click alone must not leave it on.
    m_brushButton->setPushed(false);
    if (m_viewModel)
        m_viewModel->clickOnBrushMenuAction();
}

void QXAdjustListHeaderController::clickOnEnable()
{
    // Shown at once; the layer's notification confirms or puts it back.
    m_enableButton->setPushed(!m_enableButton->isPushed());
    if (m_viewModel)
        m_viewModel->switchEnableStateAction();
}

void QXAdjustListHeaderController::handleChangesWith(QXAbstractModel*)
{
    handleChangesOnMain();
}

void QXAdjustListHeaderController::filterHeaderViewModelHasChanges(QXAdjustListHeaderViewModel* viewModel)
{
    // Only the name's colour is touched, which spares an effect edit the full refresh and layout
    // of handleChangesOnMain.
    m_nameButton->setFontColor(viewModel->hasChanges() ? nameSelectedFontColor() : nameDefaultFontColor());
}

void QXAdjustListHeaderController::filterHeaderViewModelMaskScheduleUpdate(QXAdjustListHeaderViewModel*)
{
    scheduleMaskPreviewUpdate();
}

void QXAdjustListHeaderController::filterHeaderViewModelShowBrushMenu(QXAdjustListHeaderViewModel*)
{
    // Calling an empty std::function throws, so the click does nothing until a presenter has been
    // set.
    if (brushMenuPresenter())
        brushMenuPresenter()(m_mainModel.data(), layer(), m_brushButton);
}

void QXAdjustListHeaderController::handleChangesOnMain()
{
    // The local copy keeps the view model alive to the end of the refresh, even if a call below
    // leads to m_viewModel being replaced.
    const auto vm = m_viewModel;
    const auto model = vm ? vm->model() : nullptr;
    const auto filter = model ? model->layer() : nullptr;
    // The layer and main model are passed on before the early return, so a header without a view
    // model is given null instead of keeping its last filter.
    maskImageView()->setAssociatedLayer(filter);
    if (filter != layer())
        setLayer(filter);
    m_mainModel = model ? model->mainModel() : nullptr;
    if (!vm)
        return;

    m_brushButton->setVisible(!vm->canEnterBrushMode());
    m_enableButton->setVisible(!vm->enableButtonHidden());
    m_enableButton->setPushed(vm->layerEnabled());

    maskImageView()->setVisible(vm->showingMask());
    // The leading is added to kMargin: the name starts at x = 8 + 26 = 34 beside the thumbnail and
    // at 8 + 1 = 9 without it.
    m_nameLeading = vm->showingMask() ? kNameLeadingWithMask : kNameLeadingWithoutMask;
    if (vm->showingMask())
        updateMaskPreview();

    // The arrow shows only under the pointer; a null pixmap takes it away again.
    m_nameButton->setPictogram(vm->mouseOver() ? qxadjustlist::pictogram(qxadjustlist::kArrowSmallPictogram, false) : QPixmap());
    m_nameButton->setFontColor(vm->hasChanges() ? nameSelectedFontColor() : nameDefaultFontColor());
    m_nameButton->setText(vm->filterName());
    m_nameButton->setPushed(vm->nameButtonPushed());

    m_expandButton->setPushed(vm->expanded());
    m_lockImageView->setVisible(!vm->lockHidden());
    m_brushButton->setPushed(vm->inBrushMode());
    // Has to follow the changes above, because the layout reads the buttons' visibility, the
    // name's size hint and m_nameLeading.
    layoutParts();
    update();
}

void QXAdjustListHeaderController::layoutParts()
{
    const int h = height() > 0 ? height() : int(kHeight);
    // At the fixed height of 37 the centre is 18, so the 22-point buttons run from y = 7 to 29.
    const int centreY = h / 2;
    QWidget* mask = maskImageView();
    mask->move(kMargin, centreY - mask->height() / 2);
    // The name takes the room the buttons leave; extra space after it while not hovered.
    const bool hovered = m_viewModel && m_viewModel->mouseOver();
    const int extra = hovered ? 6 : 17;
    int right = width() - kMargin;
    // Placed from the right edge inwards, 2 points apart. In a strip 240 wide, right starts at
    // 232, the three buttons land at x = 210, 186 and 162, and right ends at 160. A hidden button
    // takes no room, so the next one moves up.
    for (QXAbstractButton* button : { m_expandButton, m_enableButton, m_brushButton }) {
        // isVisibleTo tells whether the button would show along with the header; isVisible would
        // be false for every button while the header itself is not yet on screen.
        if (!button->isVisibleTo(this))
            continue;
        right -= kButtonSide;
        button->move(right, centreY - kButtonSide / 2);
        right -= 2;
    }
    const int nameX = kMargin + m_nameLeading;
    // With right at 160 and no mask there is room for 160 - 9 = 151. A size hint of 100 gives 117
    // when not hovered and 106 when hovered, while a hint of 200 is cut to 151. The outer max
    // keeps a very narrow strip from giving a negative width.
    const int nameWidth = std::max(0, std::min(m_nameButton->sizeHint().width() + extra, right - nameX));
    m_nameButton->setGeometry(nameX, centreY - 11, nameWidth, 22);
}

void QXAdjustListHeaderController::resizeEvent(QResizeEvent* event)
{
    QXMaskPreviewController::resizeEvent(event);
    layoutParts();
}

void QXAdjustListHeaderController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // Fallback for when the colour lookup yields nothing valid.
    if (!background.isValid())
        background = QColor(38, 44, 52);
    painter.fillRect(rect(), background);
    if (!m_borderHidden) {
        // The row's on-canvas control is active: an outline in the accent colour.
        painter.setPen(QPen(nameSelectedFontColor(), 1));
        // A one-point outline drawn by drawRect reaches one pixel beyond the rectangle's width and
        // height, so the rectangle is shrunk to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void QXAdjustListHeaderController::mousePressEvent(QMouseEvent* event)
{
    const bool control = event->modifiers() & Qt::MetaModifier; // Control plays Meta here
    // The menu opens on the press, not the release. The event is accepted here, unlike a plain
    // left press, so it does not go on to the parent and cannot start a drag.
    if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && control)) {
        if (m_viewModel)
            m_viewModel->showMenuAction();
        event->accept();
        return;
    }
    m_clickCandidate = event->button() == Qt::LeftButton;
    m_pressPoint = event->position().toPoint();
    // Passed on: the list starts a drag from here.
    event->ignore();
}

void QXAdjustListHeaderController::mouseMoveEvent(QMouseEvent* event)
{
    // Once the pointer has gone the drag distance the press stays a drag, even if the pointer
    // comes back to where it started.
    if (m_clickCandidate
        && (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        m_clickCandidate = false;
    event->ignore();
}

void QXAdjustListHeaderController::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left release inside the strip with no drag since the press. The flag is read
    // before it is cleared, so one press gives at most one click.
    const bool click = m_clickCandidate && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_clickCandidate = false;
    // Passed on first so the list ends whatever it started; the click acts after that.
    event->ignore();
    // Queued rather than called, because the parent receives the ignored release only after this
    // handler returns. whileAlive drops the call if the header is destroyed in the meantime.
    if (click)
        qxdispatch::asyncMain(whileAlive(this, [](auto* self) { self->clickOnHeader(); }));
}
