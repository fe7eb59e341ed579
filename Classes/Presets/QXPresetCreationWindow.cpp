/*
 * Builds a sheet that asks for a name, shows it without blocking and hands the trimmed name to a
 * callback that decides whether the sheet may close. executeForWindow() creates the sheet, stores
 * the option and then calls execute(), which reads that option to show or hide the checkbox. OK
 * and Return lead to onOk(), which either ends the sheet or shows a refusal line and leaves it
 * open. The ways out meet in closeWindow(), which hides the sheet at once and deletes it later, so
 * callers must not keep the returned pointer for long.
 */
#include "Classes/Presets/QXPresetCreationWindow.h"

#include "Classes/Presets/Panel/QXPresetTextFieldCell.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "Platform/QXDispatch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Backs answering(). onOk() sets it just around the callback and then puts the former value back.
QXPresetCreationWindow*& answeringSheet()
{
    static QXPresetCreationWindow* sheet = nullptr;
    return sheet;
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

QXPresetCreationWindow* QXPresetCreationWindow::executeForWindow(QWidget* window, const QString& title,
                                                                 const QString& text, const QString& okButtonTitle,
                                                                 Callback callback)
{
    return executeForWindow(window, title, text, okButtonTitle, 0, std::move(callback));
}

QXPresetCreationWindow* QXPresetCreationWindow::executeForWindow(QWidget* window, const QString& title,
                                                                 const QString& text, const QString& okButtonTitle,
                                                                 quint64 option, Callback callback)
{
    auto* sheet = new QXPresetCreationWindow(window, title, text, okButtonTitle, std::move(callback));
    // Must come before execute(), which reads the option once to set up the checkbox.
    sheet->setOption(option);
    sheet->execute();
    return sheet;
}

QXPresetCreationWindow::QXPresetCreationWindow(QWidget* window, const QString& title, const QString& text,
                                               const QString& okButtonTitle, Callback callback)
    : QDialog(window)
    , m_ownerWindow(window)
    , m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("QXPresetCreationWindow"));
    setWindowTitle(title);
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);

    // The title arrives localised already.
    m_titleLabel = new QXLocalizedTextField(QString(), this);
    m_titleLabel->setText(title);
    layout->addWidget(m_titleLabel);

    m_nameTextField = new QXPresetTextFieldCell(text, this);
    connect(m_nameTextField, &QLineEdit::textChanged, this, [this] { validateOkButton(); });
    connect(m_nameTextField, &QLineEdit::returnPressed, this, [this] {
        // Return obeys the button's state, so an empty field cannot be submitted from the
        // keyboard.
        if (m_okButton->isEnabled())
            onOk();
    });
    layout->addWidget(m_nameTextField);

    m_optionsView = new QWidget(this);
    auto* optionsLayout = new QHBoxLayout(m_optionsView);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(localized(kSaveDCPText), m_optionsView);
    m_saveDCPButton = box;
    connect(box, &QCheckBox::toggled, this, [this] { saveDcpAction(); });
    optionsLayout->addWidget(box);
    layout->addWidget(m_optionsView);

    m_errorLabel = new QXLocalizedTextField(kNameTakenText, this);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #E0584E;"));
    m_errorLabel->setVisible(false);
    layout->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(localized(kCancelText), this);
    // Push buttons in a QDialog are auto-default, so Return in the name field would click one of
    // them on top of the returnPressed handler above.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onCancel(); });
    m_okButton = new QPushButton(okButtonTitle, this);
    m_okButton->setAutoDefault(false);
    connect(m_okButton, &QPushButton::clicked, this, [this] { onOk(); });
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);

    // The text was handed over before textChanged was connected, so the button's first state has
    // to be set here.
    m_okButton->setEnabled(!text.isEmpty());
    m_nameTextField->setFocus();
    m_nameTextField->selectAll();
}

void QXPresetCreationWindow::execute()
{
    if (m_option != 0) {
        // The box follows m_option here; its toggled signal is blocked so that saveDcpAction()
        // does not write the option back.
        const QSignalBlocker quiet(m_saveDCPButton);
        m_saveDCPButton->setChecked(m_option == 1);
    } else {
        // With option 0 the user cannot reach the box, so the callback receives 0 unchanged.
        m_optionsView->setFixedHeight(0);
        m_optionsView->setVisible(false);
    }
    setWindowModality(m_ownerWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // Escape and the window's close button end the sheet as Cancel does.
    connect(this, &QDialog::rejected, this, [this] { closeWindow(); });
    open();
    // Typing replaces the proposed name.
    m_nameTextField->setFocus();
    m_nameTextField->selectAll();
}

void QXPresetCreationWindow::saveDcpAction()
{
    // Yields 1 or 2 and never 0, which is kept for a sheet without the box.
    m_option = m_saveDCPButton && m_saveDCPButton->isChecked() ? 1 : 2;
}

void QXPresetCreationWindow::validateOkButton()
{
    m_okButton->setEnabled(!m_nameTextField->text().isEmpty());
}

void QXPresetCreationWindow::onOk()
{
    const QString name = m_nameTextField->text().trimmed();
    // Drops the reason left by an earlier refusal; the callback may set a new one while it runs.
    m_refusalText.clear();
    bool accepted = true;
    if (m_callback) {
        // The callback may delete the sheet, so no member is touched after it until this pointer
        // has been checked.
        QPointer<QXPresetCreationWindow> alive(this);
        QXPresetCreationWindow* outer = answeringSheet();
        answeringSheet() = this;
        accepted = m_callback(name, m_option);
        // Uses locals only, so it is right even when the sheet is gone. Restoring the outer sheet
        // instead of null keeps answering() correct when one callback runs inside another.
        answeringSheet() = outer;
        if (!alive)
            return;
    }
    if (accepted) {
        closeWindow();
        return;
    }
    // The general line about a taken name stands in when the callback gave no reason.
    m_errorLabel->setText(m_refusalText.isEmpty() ? localized(kNameTakenText) : m_refusalText);
    m_errorLabel->setVisible(true);
    m_nameTextField->setFocus();
    m_nameTextField->selectAll();
}

void QXPresetCreationWindow::onCancel()
{
    closeWindow();
}

void QXPresetCreationWindow::setRefusalText(const QString& text)
{
    m_refusalText = text;
}

QXPresetCreationWindow* QXPresetCreationWindow::answering()
{
    return answeringSheet();
}

void QXPresetCreationWindow::closeWindow()
{
    // Several ways of ending may reach this point; only the first hides the sheet and schedules
    // its deletion.
    if (m_ended)
        return;
    m_ended = true;
    hide();
    setResult(QDialog::Accepted);
    QPointer<QXPresetCreationWindow> self(this);
    // The sheet's parent may delete it before the delay is over, hence the guarded pointer instead
    // of a plain this.
    qxdispatch::afterMs(kReleaseDelayMs, whileAlive(self, [](auto* self) { self->deleteLater(); }));
}
