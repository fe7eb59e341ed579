/*
 * Builds two icon buttons and keeps them exclusive by hand: a click pushes its button, choose()
 * releases the other one, and the delegate is told the resulting state. The pushed flags of the
 * buttons are the only record of the current style, and update() reads them back each time the
 * toolbar is shown. The delegate is a plain pointer that may be null and is not owned, so it must
 * be cleared or outlive the toolbar.
 */
#include "Classes/Canvas/Compare/QXCompareAdditionalToolbar.h"

#include "Classes/Canvas/Compare/QXCompareAdditionalToolbarDelegate.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int kButtonSize = 28;
constexpr int kPictogramSize = 18;

// The split styles' pictograms: the curtain is one frame with a line across its middle, the
// vertical mode two frames side by side.
QPixmap pictogram(bool curtain, const QColor& colour)
{
    // The pixmap has 36 by 36 device pixels at ratio 2, so all drawing below is in 18 by 18
    // logical units and stays sharp on high-density screens.
    QPixmap picture(kPictogramSize * 2, kPictogramSize * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.2));
    // With a pictogram size of 18 this is 13 wide and 9 high, from (2.5, 4.5) to (15.5, 13.5). The
    // curtain's line stands at x 9 and runs from 1.5 to 16.5, so it sticks out 3 units above and
    // below the frame.
    const QRectF frame(2.5, 4.5, kPictogramSize - 5, kPictogramSize - 9);
    if (curtain) {
        painter.drawRect(frame);
        painter.drawLine(QPointF(frame.center().x(), 1.5), QPointF(frame.center().x(), kPictogramSize - 1.5));
    } else {
        // Two pictures, each with its hill, so the pair never reads as empty boxes.
        const double half = (frame.width() - 2) / 2;
        // Each half is (13 - 2) / 2 = 5.5 wide, so the frames start at x 2.5 and 10 with a gap of
        // 2, and the second one ends at 15.5 like the single frame.
        for (const double x : { frame.x(), frame.x() + half + 2 }) {
            const QRectF picture(x, frame.y(), half, frame.height());
            painter.drawRect(picture);
            painter.setBrush(colour);
            painter.drawPolygon(QPolygonF({ QPointF(picture.left() + 1, picture.bottom() - 1),
                QPointF(picture.center().x(), picture.top() + 2.5),
                QPointF(picture.right() - 1, picture.bottom() - 1) }));
            // Without this reset the second frame would be drawn as a filled block.
            painter.setBrush(Qt::NoBrush);
        }
    }
    return picture;
}

QXButton* styleButton(QWidget* parent, bool curtain, const QString& toolTip)
{
    auto* button = new QXButton(parent);
    // Clicking a style must not take the keyboard focus away from the view being compared.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setImage(pictogram(curtain, QColor(0xe8, 0xe8, 0xe8)));
    button->setPushedImage(pictogram(curtain, QColor(0xfd, 0xb8, 0x41)));
    button->setToolTip(QXSLocalization::localizedStringForKey(toolTip));
    return button;
}

} // namespace

QXCompareAdditionalToolbar::QXCompareAdditionalToolbar(QWidget* parent)
    : QXBundleViewController(parent)
{
    setObjectName(QStringLiteral("QXCompareAdditionalToolbar"));
    // The Window colour set in the palette is painted only because the widget fills its own
    // background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window,
        KRCommon::uiPropertiesColorForKey(QStringLiteral("QXToolbarViewControllerBackgroundColorKey")));
    setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    m_curtainButton = styleButton(this, true, QStringLiteral("Split Compare"));
    m_curtainButton->setObjectName(QStringLiteral("curtainButton"));
    m_verticalModeButton = styleButton(this, false, QStringLiteral("Side by Side"));
    m_verticalModeButton->setObjectName(QStringLiteral("verticalModeButton"));
    // A click pushes the button; the chosen one is disabled, so it cannot be released by a click.
    connect(m_curtainButton, &QAbstractButton::clicked, this, [this] {
        // The button is pushed before the call because choose() reads that flag back and the
        // delegate receives it.
        m_curtainButton->setPushed(true);
        showCurtainSender(m_curtainButton);
    });
    connect(m_verticalModeButton, &QAbstractButton::clicked, this, [this] {
        m_verticalModeButton->setPushed(true);
        showVerticalModeSender(m_verticalModeButton);
    });
    layout->addWidget(m_curtainButton);
    layout->addWidget(m_verticalModeButton);
}

void QXCompareAdditionalToolbar::showEvent(QShowEvent* event)
{
    QXBundleViewController::showEvent(event);
    update();
}

void QXCompareAdditionalToolbar::update()
{
    // With neither button pushed, or both, the curtain wins. This method hides QWidget::update(),
    // so a call through this class selects and reports a style and is not a plain repaint request.
    if (m_curtainButton->pushed() || !m_verticalModeButton->pushed()) {
        m_curtainButton->setPushed(true);
        if (m_delegate)
            m_delegate->curtainModeDidClick(true);
    } else if (m_delegate) {
        m_delegate->verticalModeDidClick(true);
    }
}

bool QXCompareAdditionalToolbar::choose(QXButton* sender, QXButton* other)
{
    // The sender's pushed flag is only read here, so code calling the show methods directly must
    // push the button first. A null sender still releases the other button, and the answer is then
    // false.
    other->setPushed(false);
    other->setEnabled(true);
    if (sender)
        sender->setEnabled(false);
    return sender && sender->pushed();
}

void QXCompareAdditionalToolbar::showCurtainSender(QXButton* sender)
{
    const bool pushed = choose(sender, m_verticalModeButton);
    if (m_delegate)
        m_delegate->curtainModeDidClick(pushed);
}

void QXCompareAdditionalToolbar::showVerticalModeSender(QXButton* sender)
{
    const bool pushed = choose(sender, m_curtainButton);
    if (m_delegate)
        m_delegate->verticalModeDidClick(pushed);
}
