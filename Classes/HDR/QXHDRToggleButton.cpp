/*
 * Makes a button that flips its pushed state before it calls back, so a callback that reads the
 * button sees the new state. The callback may be empty.
 */
#include "Classes/HDR/QXHDRToggleButton.h"

#include "Frameworks/QXServices/QXSLocalization.h"

namespace qxhdr {

QXButton* makeToggleButton(QWidget* parent, const QString& title, std::function<void()> toggled)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    QObject::connect(button, &QAbstractButton::clicked, button, [button, toggled] {
        button->setPushed(!button->pushed());
        if (toggled)
            toggled();
    });
    return button;
}

} // namespace qxhdr
