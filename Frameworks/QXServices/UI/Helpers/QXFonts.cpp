/*
 * Turns a requested font name into an installed family and a weight. The family is looked up with
 * the style word cut off, while the weight is read from the uncut name, so a fallback family still
 * gets the requested weight.
 */
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

QString QXFonts::interfaceFamily()
{
    // Worked out on the first call and kept for the run, so fonts installed later are not
    // considered. The first installed candidate wins.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* candidate : { "Open Sans", "Noto Sans", "DejaVu Sans" })
            if (families.contains(QLatin1String(candidate)))
                return QString::fromLatin1(candidate);
        return QGuiApplication::font().family();
    }();
    return family;
}

QFont QXFonts::fontNamed(const QString& name, double pointSize)
{
    QFont font;
    const QStringList families = QFontDatabase::families();
    // The name's family when the desktop has it ("Open Sans Semibold" works as is).
    QString family = name;
    for (const char* suffix : { " Regular", " Medium", " Semibold", " Bold", " Light" })
        if (family.endsWith(QLatin1String(suffix)))
            family.chop(int(qstrlen(suffix)));
    // "SF UI Text Medium" is looked up as "SF UI Text"; if that is absent, the result is the
    // interface family in DemiBold.
    font.setFamily(families.contains(family) ? family : interfaceFamily());
    if (name.endsWith(QLatin1String("Medium")) || name.endsWith(QLatin1String("Semibold")))
        font.setWeight(QFont::DemiBold);
    else if (name.endsWith(QLatin1String("Bold")))
        font.setWeight(QFont::Bold);
    else if (name.endsWith(QLatin1String("Light")))
        font.setWeight(QFont::Light);
    // A size of zero or less keeps the default font's size, since Qt requires a positive one.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
