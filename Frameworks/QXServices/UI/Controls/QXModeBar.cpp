/*
 * Builds the bars and their controls from the interface properties. The functions hold no state:
 * each call reads the properties again, so a control built later gets the current values while
 * existing ones keep theirs. A caller first runs styleBar on an empty widget, then adds the
 * controls it creates to the returned layout.
 */
#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace qxmodebar {

namespace {

int metric(const QString& key)
{
    // Rounds to the nearest whole number, where a plain cast would cut 12.9 down to 12.
    return int(std::lround(KRCommon::uiPropertiesFloatForKey(key)));
}

QColor colour(const QString& key)
{
    return KRCommon::uiPropertiesColorForKey(key);
}

QFont barFont()
{
    return QXFonts::systemFont(KRCommon::uiPropertiesFloatForKey(QStringLiteral("QXModeBarFontSizeKey")));
}

} // namespace

int barHeight()
{
    return metric(QStringLiteral("QXModeBarHeightKey"));
}

int groupSpacing()
{
    return metric(QStringLiteral("QXModeBarGroupSpacingKey"));
}

int wideGroupSpacing()
{
    return metric(QStringLiteral("QXModeBarWideGroupSpacingKey"));
}

int standardButtonWidth()
{
    return metric(QStringLiteral("QXModeBarStandardButtonWidthKey"));
}

int valueButtonWidth()
{
    return metric(QStringLiteral("QXModeBarValueButtonWidthKey"));
}

QHBoxLayout* styleBar(QWidget* bar, Style style)
{
    // The constructor installs the layout on the bar, which must not have one yet, as a widget
    // takes a single layout.
    auto* layout = new QHBoxLayout(bar);
    if (style == Style::Padded) {
        const int horizontal = metric(QStringLiteral("QXModeBarPaddedHorizontalMarginKey"));
        const int vertical = metric(QStringLiteral("QXModeBarPaddedVerticalMarginKey"));
        layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
        layout->setSpacing(metric(QStringLiteral("QXModeBarPaddedSpacingKey")));
        // A padded bar leaves here with its background and height untouched.
        return layout;
    }
    // Without this a child widget does not paint the Window colour set in its palette below.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour(QStringLiteral("QXModeBarBackgroundColorKey")));
    bar->setPalette(palette);
    bar->setFixedHeight(barHeight());
    const int margin = metric(QStringLiteral("QXModeBarHorizontalMarginKey"));
    // No vertical margins are needed: the bar's height is fixed, and the layout centres lower
    // fixed-height buttons in it.
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->setSpacing(metric(QStringLiteral("QXModeBarSpacingKey")));
    return layout;
}

QXButton* textButton(QWidget* parent, const QString& title, int minimumWidth)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    button->setFont(barFont());
    // Keeps a click on the bar from taking the keyboard focus away from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFontColor(colour(QStringLiteral("QXModeBarTextColorKey")));
    button->setPushedFontColor(colour(QStringLiteral("QXModeBarButtonPushedFontColorKey")));
    button->setBackgroundColors(colour(QStringLiteral("QXModeBarButtonColorKey")),
        colour(QStringLiteral("QXModeBarButtonHoverColorKey")),
        colour(QStringLiteral("QXModeBarButtonPushedColorKey")));
    button->setFixedHeight(metric(QStringLiteral("QXModeBarButtonHeightKey")));
    // This is a minimum, not a fixed width, so a long translation can still widen the button. With
    // 0 the button's own size decides.
    if (minimumWidth > 0)
        button->setMinimumWidth(minimumWidth);
    return button;
}

QXButton* pictogramButton(QWidget* parent)
{
    auto* button = new QXButton(parent);
    // Both dimensions are fixed, so the layout neither stretches nor squeezes the button.
    button->setFixedSize(metric(QStringLiteral("QXModeBarPictogramButtonWidthKey")),
        metric(QStringLiteral("QXModeBarButtonHeightKey")));
    button->setFocusPolicy(Qt::NoFocus);
    button->setBordered(false);
    return button;
}

QLabel* titleLabel(QWidget* parent, const QString& text)
{
    // Unlike the button titles, the text is shown as given; a caller with a key must translate it
    // first.
    auto* label = new QLabel(text, parent);
    label->setFont(barFont());
    // name() yields the #rrggbb form, so any transparency in the property's colour is dropped.
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(colour(QStringLiteral("QXModeBarTextColorKey")).name()));
    return label;
}

QXButton* paddedButton(QWidget* parent, const QString& title, const QString& toolTip)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    if (!toolTip.isEmpty())
        button->setToolTip(QXSLocalization::localizedStringForKey(toolTip));
    button->setFocusPolicy(Qt::NoFocus);
    // Only a minimum height is set here, and the font and colours stay those of QXButton.
    button->setMinimumHeight(metric(QStringLiteral("QXModeBarPaddedButtonHeightKey")));
    return button;
}

} // namespace qxmodebar
