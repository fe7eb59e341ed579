/*
 * Turns the English name stored for a history step into the text shown to the user.
 * actionNameOfLevel() looks up the whole name first, then hands the result through the format
 * lists in turn, each helper working on what the one before it returned. A helper whose shape does
 * not fit returns its input unchanged, which is what lets the chain try one format after another.
 * Splitting at ": " is the fallback for a name that the earlier formats left unaltered.
 */
#include "QXCore/Services/History/QXHistoryManager.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QStringList>

// Stored names are English keys, some with a layer or preset name inside ("Layer 1:
// Blend"); each known shape is localised piece by piece.

namespace {

const QString kFormatPlaceholder = QStringLiteral("%@");

const QStringList& twoPartFormats()
{
    static const QStringList formats { QStringLiteral("Preset %@: Activated"),
        QStringLiteral("Workspace %@: Selected") };
    return formats;
}

const QStringList& substringFormats()
{
    // Matching uses the format without its placeholder but with the colon and space kept, so "%@:
    // Reset" does not take "Layer 1: Brush Reset", which ends in "Reset" but not in ": Reset".
    static const QStringList formats {
        QStringLiteral("%@: Duplicated"),
        QStringLiteral("%@: Added Filter"),
        QStringLiteral("%@: Activated"),
        QStringLiteral("New Image Layer: %@"),
        QStringLiteral("New Adjustment Layer: %@"),
        QStringLiteral("Polygonal Mask"),
        QStringLiteral("%@: Mask Enabled"),
        QStringLiteral("%@: Mask Disabled"),
        QStringLiteral("Add texture %@"),
        QStringLiteral("%@: Delete texture"),
        QStringLiteral("%@: Texture Scale Mode Changed"),
        QStringLiteral("%@: Deleted"),
        QStringLiteral("%@: Filters Reset"),
        QStringLiteral("%@: Reset"),
        QStringLiteral("%@: Enabled"),
        QStringLiteral("%@: Disabled"),
        QStringLiteral("%@: Opacity"),
        QStringLiteral("%@: Blend"),
        QStringLiteral("%@: Position Changed"),
        QStringLiteral("%@: Rename"),
        QStringLiteral("%@: Brush Stroke"),
        QStringLiteral("%@: Brush Reset"),
        QStringLiteral("%@: Mask Deleted"),
        QStringLiteral("%@: Mask Cleared"),
        QStringLiteral("%@: Mask Filled"),
        QStringLiteral("%@: Mask Inverted"),
        QStringLiteral("%@: Flipped Horizontal"),
        QStringLiteral("%@: Flipped Vertical"),
        QStringLiteral("%@: Mask Pasted"),
        QStringLiteral("%@: Moved To Position"),
        QStringLiteral("Layers Deleted"),
        QStringLiteral("Tone:"),
    };
    return formats;
}

const QStringList& finalFormats()
{
    static const QStringList formats { QStringLiteral("Adjustment Layer"), QStringLiteral("Copy of"),
        QStringLiteral("Changed") };
    return formats;
}

// Replacing an empty piece would insert text between every character.
void replaceAll(QString& string, const QString& piece, const QString& replacement)
{
    if (!piece.isEmpty())
        string.replace(piece, replacement);
}

} // namespace

QString QXHistoryManager::localizeString(const QString& string, const QString& delimiter)
{
    if (delimiter.isEmpty() || !string.contains(delimiter))
        return string;
    QString result = string;
    const QStringList parts = string.split(delimiter);
    // Each part is looked up trimmed and swapped inside the whole string, so the delimiter need
    // not be joined in again. A part that occurs twice is replaced in both places.
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        replaceAll(result, trimmed, QXSLocalization::localizedStringForKey(trimmed));
    }
    return result;
}

QString QXHistoryManager::localizeSubstring(const QString& format, const QString& string)
{
    QString key = format;
    key.remove(kFormatPlaceholder);
    if (key.isEmpty())
        return string;
    const bool endsWithKey = string.endsWith(key);
    if (!endsWithKey && !string.startsWith(key))
        return string;
    QString result = string;
    const QStringList parts = string.split(QLatin1Char(':'));
    // Only a string with a single colon has one clear other half: "Layer 1: Blend" against "%@:
    // Blend" yields "Layer 1", while a key found at the start takes the half after the colon. With
    // more colons just the key is translated.
    if (parts.size() == 2) {
        const QString other = (endsWithKey ? parts.at(0) : parts.at(1)).trimmed();
        replaceAll(result, other, QXSLocalization::localizedStringForKey(other));
    }
    QString localizedKey = QXSLocalization::localizedStringForKey(format);
    localizedKey.remove(kFormatPlaceholder);
    replaceAll(result, key, localizedKey);
    return result;
}

QString QXHistoryManager::localizeTwoPartFormat(const QString& format, const QString& string)
{
    // "Preset %@: Activated" splits into "Preset " and ": Activated". "Preset Warm: Activated"
    // fits both ends, and "Warm" itself is not looked up here.
    const QStringList pieces = format.split(kFormatPlaceholder);
    if (pieces.size() != 2 || !string.startsWith(pieces.at(0)) || !string.endsWith(pieces.at(1)))
        return string;
    const QStringList localizedPieces
        = QXSLocalization::localizedStringForKey(format).split(kFormatPlaceholder);
    // The translation needs exactly one placeholder too, or its pieces could not be paired with
    // the English ones.
    if (localizedPieces.size() != 2)
        return string;
    QString result = string;
    replaceAll(result, pieces.at(0), localizedPieces.at(0));
    replaceAll(result, pieces.at(1), localizedPieces.at(1));
    return result;
}

std::optional<QString> QXHistoryManager::actionNameOfLevel(quint64 level) const
{
    const std::optional<QString> stored = unlocalizedActionNameOfLevel(level);
    if (!stored)
        return std::nullopt;
    const QString whole = QXSLocalization::localizedStringForKey(*stored);
    QString name = whole;
    for (const QString& format : twoPartFormats())
        name = localizeTwoPartFormat(format, name);
    for (const QString& format : substringFormats())
        name = localizeSubstring(format, name);
    if (name == whole)
        name = localizeString(name, QStringLiteral(": "));
    // These run even when an earlier format has matched, since their words can stand at the start
    // or end of a name that also has a layer part.
    for (const QString& format : finalFormats())
        name = localizeSubstring(format, name);
    return name;
}
