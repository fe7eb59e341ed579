#include "Classes/Masks/QXMaskBarControls.h"

#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>

namespace qxmaskbar {

QXButton* textButton(QWidget* parent, const QString& title, int minimumWidth)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    button->setFont(QXFonts::systemFont(11));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFontColor(QColor(0xe8, 0xe8, 0xe8));
    button->setPushedFontColor(Qt::black);
    button->setBackgroundColors(QColor(0x3a, 0x3a, 0x3e), QColor(0x48, 0x48, 0x4d), QColor(0xfb, 0xaa, 0x33));
    button->setFixedHeight(24);
    if (minimumWidth > 0)
        button->setMinimumWidth(minimumWidth);
    return button;
}

QHBoxLayout* styleBar(QWidget* bar)
{
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(0x26, 0x26, 0x29));
    bar->setPalette(palette);
    bar->setFixedHeight(kBarHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(6);
    return layout;
}

void showMaskToolMenu(std::shared_ptr<QXBrushToolSelectionController>& menu,
    const std::shared_ptr<QXMainModelProtocol>& document, QWidget* sender)
{
    if (!document)
        return;
    if (!menu)
        menu = QXBrushToolSelectionController::selectionControllerWithMainModel(document);
    menu->show(sender);
}

void toggleShowMask(const std::shared_ptr<QXAppStateService>& state)
{
    if (state)
        state->brushSettings().setShowMask(!state->brushSettings().showMask());
}

} // namespace qxmaskbar
