#pragma once

#include <QString>

// Menu key equivalents moved to where a German keyboard has the key: ";" is
// "ö", "]" is "+" ("." for rotating right), "[" is "ü" ("," for rotating left).
// Any other key, and any key for another language, is returned unchanged.
namespace qxkeyequivalent {

// The actions whose brackets become the punctuation keys beside them.
inline const QString kOnRotateLeftAction = QStringLiteral("onRotateLeft:");
inline const QString kOnRotateRightAction = QStringLiteral("onRotateRight:");

// The language of the current locale ("de", "en", …).
QString currentLanguageCode();

// `action` names the item's action (kOnRotateLeftAction, …; empty for others).
QString localizedKeyEquivalent(const QString& key, const QString& action, const QString& languageCode);
inline QString localizedKeyEquivalent(const QString& key, const QString& action)
{
    return localizedKeyEquivalent(key, action, currentLanguageCode());
}

QString semicolonEquivalentDE();
QString rightBracketEquivalentDE(const QString& action);
QString leftBracketEquivalentDE(const QString& action);

} // namespace qxkeyequivalent
