/*
 * Sets the slider's two fonts and blanks its value text while that text reads zero and no value
 * change has been reported. The first report sets a flag that nothing here clears, so zeros are
 * shown from then on.
 */
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QRegularExpression>

QXZevraneSliderView::QXZevraneSliderView(QWidget* parent)
    : QXSSliderView(parent)
{
    setTitleFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11));
    setValueFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11));
}

void QXZevraneSliderView::sliderDidChangeValue(double value, State state)
{
    QXSSliderView::sliderDidChangeValue(value, state);
    m_changed = true;
}

QString QXZevraneSliderView::validateStringValue(const QString& text) const
{
    // The number the text starts with ("0%" reads 0, text without a number reads 0 too).
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto match = leadingNumber.match(text);
    const double number = match.hasMatch() ? match.captured(0).toDouble() : 0;
    // Before the first change "0%" and "abc" both become a null string, while "0.5" passes with
    // its text untouched.
    if (!m_changed && number == 0)
        return QString();
    return text;
}
