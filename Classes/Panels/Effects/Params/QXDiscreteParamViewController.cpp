/*
 * Offers a parameter's discrete values as a pop-up menu behind a button. The menu is built on
 * first use by collectionMenu and then reused until the parameter changes. The stored number maps
 * to a menu position through indexForValue, and picking an item goes the other way through
 * collectionSelected. Both directions end in validateCollectionMenuWithIndex, which sets the check
 * marks and the button text.
 */
#include "Classes/Panels/Effects/Params/QXDiscreteParamViewController.h"

#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

QXDiscreteParamViewController::QXDiscreteParamViewController(
    std::shared_ptr<QXIPParameter> parameter, QWidget* parent)
    : QXParamViewController(std::move(parameter), parent)
{ }

QXDiscreteParamViewController::~QXDiscreteParamViewController() = default;

qint64 QXDiscreteParamViewController::indexForValue(double value)
{
    // Infinity and NaN cannot be converted to an integer, so they become -1, which matches no
    // item.
    if (!std::isfinite(value))
        return -1;
    // Entries lie ten apart: 20 gives 2, and values in between go to the nearest entry, so 14
    // gives 1 and 15 gives 2.
    return qint64(std::round(value / 10.0));
}

QXASuperMenu& QXDiscreteParamViewController::collectionMenu()
{
    if (!m_collectionMenu) {
        m_collectionMenu = std::make_unique<QXASuperMenu>();
        const auto p = parameter();
        // Without a parameter or a list of values the menu is simply empty.
        const QStringList entries = p ? p->discreteValues().value_or(QStringList()) : QStringList();
        QPointer<QXDiscreteParamViewController> weak(this);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            m_collectionMenu->addItem(std::make_shared<QXAppStyleMenuItem>(
                entries[i], QPixmap(), whileAlive(weak, [](auto* self, QXSuperMenuItem& item) {
                    if (!self->m_collectionMenu)
                        return;
                    const auto& items = self->m_collectionMenu->items();
                    // The position is found by the item's address, not its title, so two entries
                    // with the same text still select their own index.
                    for (std::size_t position = 0; position < items.size(); ++position)
                        if (items[position].get() == &item)
                            self->collectionSelected(qint64(position));
                })));
        }
        // Closing the menu releases the button; left pushed, the next click would flip it off and
        // open nothing.
        m_collectionMenu->setCloseCallback(whileAlive(weak, [](auto* self) {
            if (self->m_popUp)
                self->m_popUp->setPushed(false);
        }));
    }
    return *m_collectionMenu;
}

void QXDiscreteParamViewController::viewDidLoad()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 0, 7, 0);
    layout->setSpacing(6);
    m_titleField = new QLabel(this);
    m_titleField->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11));
    m_popUp = new QXButton(this);
    m_popUp->setFixedHeight(19);
    layout->addWidget(m_titleField);
    layout->addStretch(1);
    layout->addWidget(m_popUp);
    QObject::connect(m_popUp, &QAbstractButton::clicked, this, [this] {
        // onCollectionButton opens the menu just for a pushed button, so the flip has to come
        // first.
        m_popUp->setPushed(!m_popUp->isPushed());
        onCollectionButton(m_popUp);
    });
    const auto p = parameter();
    m_titleField->setText(p ? p->name() : QString());
    showCurrentIndex();
}

void QXDiscreteParamViewController::parameterDidChange()
{
    if (m_titleField)
        m_titleField->setText(parameter() ? parameter()->name() : QString());
    // The menu lists the old parameter's entries; it is made again on next use.
    m_collectionMenu.reset();
    // Has to follow the reset: with a parameter set, this call builds the new menu at once, and
    // before the reset it would mark the old entries.
    showCurrentIndex();
}

void QXDiscreteParamViewController::parameterValueDidChange(const QXNotification&)
{
    showCurrentIndex();
}

void QXDiscreteParamViewController::showCurrentIndex()
{
    if (const auto p = parameter())
        validateCollectionMenuWithIndex(indexForValue(p->value()));
}

void QXDiscreteParamViewController::onChangePopUp(QWidget* sender)
{
    // Opens the menu whatever the pushed state, unlike onCollectionButton, and falls back to the
    // pop-up button as its anchor.
    collectionMenu().show(sender ? sender : m_popUp.data());
}

void QXDiscreteParamViewController::onCollectionButton(QXButton* sender)
{
    if (sender && sender->isPushed())
        collectionMenu().show(sender);
}

void QXDiscreteParamViewController::collectionSelected(qint64 index)
{
    if (const auto p = parameter())
        p->setValue(valueForIndex(index));
    // Marks the choice directly, so the display does not depend on a value notification arriving.
    validateCollectionMenuWithIndex(index);
}

void QXDiscreteParamViewController::validateCollectionMenuWithIndex(qint64 index)
{
    // Asking for the items builds the menu if needed, so this also works before the view is
    // loaded.
    const auto& items = collectionMenu().items();
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setState(qint64(i) == index ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    // An index outside the list, such as -1 or 5 with three entries, leaves all items unchecked
    // and the button text as it was.
    if (index >= 0 && std::size_t(index) < items.size() && m_popUp)
        m_popUp->setText(items[std::size_t(index)]->title());
}
