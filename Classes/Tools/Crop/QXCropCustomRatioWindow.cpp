/*
 * Modal dialog that collects a width and a height and hands them to a callback as one ratio. The
 * formatter is used twice: behind the validator while the user types, and again on OK, where its
 * answer decides. onOk() checks both fields, stores them in m_ratio through widthChanged() and
 * heightChanged(), and closes only if the callback returns true.
 */
#include "Classes/Tools/Crop/QXCropCustomRatioWindow.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatterValidator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QXCropCustomRatioWindow::QXCropCustomRatioWindow(QWidget* ownerWindow, Callback callback)
    : QDialog(ownerWindow)
    , m_ownerWindow(ownerWindow)
    , m_callback(std::move(callback))
{
    setWindowTitle(QXSLocalization::localizedStringForKey(kTitleKey));
    setModal(true);
    auto* grid = new QGridLayout(this);
    const auto field = [&](const QString& label, int row) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(label);
        // Matches the 1 by 1 that m_ratio starts with.
        edit->setText(QStringLiteral("1"));
        // The validator only refuses keystrokes; the explicit validation below decides.
        edit->setValidator(new QXFormatterValidator(m_formatter, edit));
        edit->setAlignment(Qt::AlignRight);
        grid->addWidget(new QLabel(QXSLocalization::localizedStringForKey(label), this), row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_widthTextField = field(QStringLiteral("Width:"), 0);
    m_heightTextField = field(QStringLiteral("Height:"), 1);
    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(QXSLocalization::localizedStringForKey(QStringLiteral("Cancel")), this);
    m_okButton = new QPushButton(QXSLocalization::localizedStringForKey(QStringLiteral("OK")), this);
    m_okButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(m_okButton, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onCancel(); });
}

// Rewrites the field even when the text is refused: text that yields no value is shown as the
// formatted 0, or a plain "0" if the formatter gives no string. The caller must therefore look at
// the returned flag, not at the field.
bool QXCropCustomRatioWindow::validateValueForTextField(QLineEdit* field)
{
    QVariant value;
    const bool valid = m_formatter->getObjectValue(&value, field->text(), nullptr);
    field->setText(m_formatter->stringForObjectValue(value.isValid() ? value : QVariant(0.0)).value_or(QStringLiteral("0")));
    return valid;
}

bool QXCropCustomRatioWindow::widthChanged()
{
    const bool valid = validateValueForTextField(m_widthTextField);
    m_ratio.setWidth(m_widthTextField->text().toDouble());
    return valid;
}

bool QXCropCustomRatioWindow::heightChanged()
{
    const bool valid = validateValueForTextField(m_heightTextField);
    m_ratio.setHeight(m_heightTextField->text().toDouble());
    return valid;
}

void QXCropCustomRatioWindow::onOk()
{
    // Both fields show their corrected values before OK can go on.
    const bool widthValid = validateValueForTextField(m_widthTextField);
    const bool heightValid = validateValueForTextField(m_heightTextField);
    if (!widthValid || !heightValid)
        return;
    // m_ratio is filled only here, after both checks, so a refused entry leaves the previous ratio
    // in place. Without a callback, or when it returns false, the dialog stays open.
    widthChanged();
    heightChanged();
    if (m_callback && m_callback(m_ratio))
        accept();
}

void QXCropCustomRatioWindow::onCancel()
{
    reject();
}
