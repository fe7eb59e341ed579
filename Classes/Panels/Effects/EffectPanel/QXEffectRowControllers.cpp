/*
 * Builds the title, rule and separator rows of an effect panel. Each class sets up its child
 * widget and layout in the constructor and takes its colour from KRCommon by key, so these rows
 * need no later loading step.
 */
#include "Classes/Panels/Effects/EffectPanel/QXEffectRowControllers.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QXEffectHeaderViewController::QXEffectHeaderViewController(QWidget* parent)
    : QXBundleViewController(parent)
    , m_lblName(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 0, 7, 0);
    layout->addWidget(m_lblName);
    m_lblName->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 11));
    QPalette palette = m_lblName->palette();
    const QColor text = KRCommon::uiPropertiesColorForKey(kTextColorKey);
    // A key without a valid colour leaves the label's default text colour in place.
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    m_lblName->setPalette(palette);
}

void QXEffectHeaderViewController::setName(const QString& name)
{
    m_name = name;
    m_lblName->setText(name);
}

QXParamHeaderViewController::QXParamHeaderViewController(QWidget* parent)
    : QXBundleViewController(parent)
{
    auto* layout = new QVBoxLayout(this);
    // There are no vertical margins, so the rule fills the whole row, whose preferred height is 1.
    layout->setContentsMargins(7, 0, 7, 0);
    auto* rule = new QXAbstractBackgroundView(this);
    rule->setBackgroundColor(KRCommon::uiPropertiesColorForKey(kColorKey));
    layout->addWidget(rule);
}

QXEffectSeparatorViewController::QXEffectSeparatorViewController(QWidget* parent)
    : QXBundleViewController(parent)
    , m_separatorColorView(new QXAbstractBackgroundView(this))
{
    auto* layout = new QVBoxLayout(this);
    // Margins of 4 above and below the 1-pixel line add up to 9, the constant height that
    // preferredContentSize states.
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(m_separatorColorView, 0, Qt::AlignVCenter);
    m_separatorColorView->setBackgroundColor(KRCommon::uiPropertiesColorForKey(kColorKey));
    m_separatorColorView->setFixedHeight(1);
}

QColor QXEffectSeparatorViewController::separatorColor() const
{
    return m_separatorColorView->backgroundColor();
}
void QXEffectSeparatorViewController::setSeparatorColor(const QColor& color)
{
    m_separatorColorView->setBackgroundColor(color);
}
double QXEffectSeparatorViewController::separatorHeight() const
{
    // setFixedHeight sets the maximum height too, so this reads back the last value set, even
    // before a layout pass.
    return m_separatorColorView->maximumHeight();
}
void QXEffectSeparatorViewController::setSeparatorHeight(double height)
{
    // The fraction is dropped: 1.5 gives a 1-pixel line.
    m_separatorColorView->setFixedHeight(int(height));
}
