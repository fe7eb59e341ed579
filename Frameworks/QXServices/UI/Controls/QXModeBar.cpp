#include "Frameworks/QXServices/UI/Controls/QXModeBar.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>

#include <cmath>

namespace qxmodebar {

namespace {

int metric(const QString& key)
{
    return int(std::lround(KRCommon::uiPropertiesFloatForKey(key)));
}

QColor colour(const QString& key)
{
    return KRCommon::uiPropertiesColorForKey(key);
}

} // namespace

int barHeight()
{
    return metric(QStringLiteral("QXModeBarHeightKey"));
}

QHBoxLayout* styleBar(QWidget* bar, Style style)
{
    auto* layout = new QHBoxLayout(bar);
    if (style == Style::Padded) {
        const int horizontal = metric(QStringLiteral("QXModeBarPaddedHorizontalMarginKey"));
        const int vertical = metric(QStringLiteral("QXModeBarPaddedVerticalMarginKey"));
        layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
        layout->setSpacing(metric(QStringLiteral("QXModeBarPaddedSpacingKey")));
        return layout;
    }
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour(QStringLiteral("QXModeBarBackgroundColorKey")));
    bar->setPalette(palette);
    bar->setFixedHeight(barHeight());
    const int margin = metric(QStringLiteral("QXModeBarHorizontalMarginKey"));
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->setSpacing(metric(QStringLiteral("QXModeBarSpacingKey")));
    return layout;
}

QXButton* textButton(QWidget* parent, const QString& title, int minimumWidth)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    button->setFont(
        QXFonts::systemFont(KRCommon::uiPropertiesFloatForKey(QStringLiteral("QXModeBarButtonFontSizeKey"))));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFontColor(colour(QStringLiteral("QXModeBarButtonFontColorKey")));
    button->setPushedFontColor(colour(QStringLiteral("QXModeBarButtonPushedFontColorKey")));
    button->setBackgroundColors(colour(QStringLiteral("QXModeBarButtonColorKey")),
        colour(QStringLiteral("QXModeBarButtonHoverColorKey")),
        colour(QStringLiteral("QXModeBarButtonPushedColorKey")));
    button->setFixedHeight(metric(QStringLiteral("QXModeBarButtonHeightKey")));
    if (minimumWidth > 0)
        button->setMinimumWidth(minimumWidth);
    return button;
}

QXButton* paddedButton(QWidget* parent, const QString& title, const QString& toolTip)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    if (!toolTip.isEmpty())
        button->setToolTip(QXSLocalization::localizedStringForKey(toolTip));
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(metric(QStringLiteral("QXModeBarPaddedButtonHeightKey")));
    return button;
}

} // namespace qxmodebar
