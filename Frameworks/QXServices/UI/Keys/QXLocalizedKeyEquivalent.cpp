/*
 * Swaps a menu key for its German counterpart and passes every other language through. The key's
 * first character selects the replacement, and for brackets the action name decides between the
 * rotate commands' punctuation and the general key.
 */
#include "Frameworks/QXServices/UI/Keys/QXLocalizedKeyEquivalent.h"

#include <QLocale>

namespace qxkeyequivalent {

QString currentLanguageCode()
{
    // QLocale() is the application's default locale; a name such as "de_AT" is cut to "de".
    const QString name = QLocale().name();
    return name.section(QLatin1Char('_'), 0, 0);
}

QString semicolonEquivalentDE()
{
    return QStringLiteral("ö");
}

QString rightBracketEquivalentDE(const QString& action)
{
    return action == kOnRotateRightAction ? QStringLiteral(".") : QStringLiteral("+");
}

QString leftBracketEquivalentDE(const QString& action)
{
    return action == kOnRotateLeftAction ? QStringLiteral(",") : QStringLiteral("ü");
}

QString localizedKeyEquivalent(const QString& key, const QString& action, const QString& languageCode)
{
    // The empty check also protects front() below, which needs at least one character.
    if (languageCode != QLatin1String("de") || key.isEmpty())
        return key;
    switch (key.front().unicode()) {
    case ';': return semicolonEquivalentDE();
    case ']': return rightBracketEquivalentDE(action);
    case '[': return leftBracketEquivalentDE(action);
    default: return key;
    }
}

} // namespace qxkeyequivalent
