/*
 * Builds the form for the photo's details and reads the choices back as ids. The two pop-up menus
 * are filled from the tables of QXAPIHelper, and the getters look the selected title up in the
 * same tables. The description field hands Tab to a callback that the view sets, and signing out
 * ends in a close callback that the owner sets. Either callback may be empty and is then skipped.
 */
#include "Classes/Sharing/QX500pxSheet/QXShareView.h"

#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace {

// The entries follow the map's order, so they appear by rising id. The parent owns the menu.
QMenu* menuOf(const std::map<qint64, QString>& table, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const auto& [id, name] : table)
        menu->addAction(name)->setData(id);
    return menu;
}

// The id of the last table entry named like the chosen title; 0 when none is.
qint64 idForTitle(const std::map<qint64, QString>& table, const QString& title)
{
    qint64 found = 0;
    for (const auto& [id, name] : table)
        if (name == title)
            found = id;
    // The loop runs to the end on purpose: with {1: "A", 2: "A"} the title "A" gives 2, not 1.
    return found;
}

} // namespace

// Tab and Backtab arrive here because focusNextPrevChild() returns false; otherwise QWidget would
// use them to move the focus. Both go to onTab, and neither types anything.
void QXShareDescriptionTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        if (onTab)
            onTab();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void QXShareDescriptionTextView::insertFromMimeData(const QMimeData* source)
{
    // The whole paste is dropped, not just its tab: "\tabc" inserts nothing and calls onTab, while
    // "abc\t" is inserted as it is.
    if (source && source->hasText() && source->text().startsWith(QChar('\t'))) {
        if (onTab)
            onTab();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

QXShareView::QXShareView(QWidget* parent)
    : QXView(parent), m_nameTextField(new QLineEdit(this)),
      m_descriptionTextField(new QXShareDescriptionTextView(this)),
      m_categoryPopUpButton(new QXPopUpButton(this)), m_privatecyPopUpButton(new QXPopUpButton(this)),
      m_emailTextField(new QLabel(this)),
      m_descriptionLable(new QLabel(QXSLocalization::localizedStringForKey(QStringLiteral("Description")),
                                    m_descriptionTextField)),
      m_logOutButton(new QXAbstractButton(this))
{
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(30, 16, 30, 8);
    auto* account = new QHBoxLayout;
    account->addWidget(m_emailTextField, 1);
    m_logOutButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Sign Out")));
    account->addWidget(m_logOutButton);
    layout->addRow(account);
    m_nameTextField->setPlaceholderText(QXSLocalization::localizedStringForKey(QStringLiteral("Name")));
    layout->addRow(m_nameTextField);
    layout->addRow(m_descriptionTextField);
    m_descriptionTextField->setFixedHeight(80);
    m_descriptionLable->move(6, 4);
    // The label covers part of the text field, so clicks have to fall through to it for the cursor
    // to be placed.
    m_descriptionLable->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addRow(QXSLocalization::localizedStringForKey(QStringLiteral("Category")), m_categoryPopUpButton);
    layout->addRow(QXSLocalization::localizedStringForKey(QStringLiteral("Privacy")), m_privatecyPopUpButton);

    m_privatecyPopUpButton->setPopUpMenu(menuOf(QXAPIHelper::privacies(), m_privatecyPopUpButton));
    m_categoryPopUpButton->setPopUpMenu(menuOf(QXAPIHelper::categories(), m_categoryPopUpButton));

    // palette() gives a copy, so the colour takes effect only once the copy is set back.
    QPalette palette = m_descriptionTextField->palette();
    palette.setColor(QPalette::Text, KRCommon::uiPropertiesColorForKey(QStringLiteral("QX500pxDescriptionTextColor")));
    m_descriptionTextField->setPalette(palette);
    m_descriptionTextField->setFont(QXFonts::fontNamed(QStringLiteral("Roboto-Light"), 14));
    const QColor popUpColor = KRCommon::uiPropertiesColorForKey(QStringLiteral("QX500pxPopUpFontColor"));
    m_categoryPopUpButton->setFontColor(popUpColor);
    m_privatecyPopUpButton->setFontColor(popUpColor);

    m_descriptionTextField->onTab = [this] { m_nameTextField->setFocus(Qt::TabFocusReason); };
    // Together with the label this makes a placeholder that shows while the text is empty, whether
    // or not the field has the focus.
    connect(m_descriptionTextField, &QPlainTextEdit::textChanged, this, [this] {
        m_descriptionLable->setHidden(!m_descriptionTextField->toPlainText().isEmpty());
    });
    connect(m_logOutButton, &QAbstractButton::clicked, this, [this] { logOutButton(); });
}

QString QXShareView::getName() const
{
    return m_nameTextField->text();
}

QString QXShareView::getDescription() const
{
    return m_descriptionTextField->toPlainText();
}

// The id is found by the title's text, not by the data stored in the menu action. So 0 stands both
// for no selection and for a title the table doesn't hold.
qint64 QXShareView::getCategory() const
{
    const QAction* item = m_categoryPopUpButton->selectedItem();
    return item ? idForTitle(QXAPIHelper::categories(), item->text()) : 0;
}

qint64 QXShareView::getPrivacy() const
{
    const QAction* item = m_privatecyPopUpButton->selectedItem();
    return item ? idForTitle(QXAPIHelper::privacies(), item->text()) : 0;
}

// Despite its name the e-mail field is a label, so the address is shown and can't be edited here.
void QXShareView::setEmail(const QString& email)
{
    m_emailTextField->setText(email);
}

void QXShareView::logOutButton()
{
    // The sign-in is dropped before the callback runs, so the owner can choose its next view by
    // the new state. The callback stays last because it may take this view off its container.
    QXApiRequest::removeUserAuthentication();
    if (m_closeCallback)
        m_closeCallback();
}
