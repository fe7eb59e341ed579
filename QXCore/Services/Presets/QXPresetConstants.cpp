/*
 * Finds the extensions of preset and preset-pack files by searching the document types in the
 * application's Info property list. The two extension getters run that search on first use and
 * keep the answer for the rest of the process, an empty one included.
 */
#include "QXCore/Services/Presets/QXPresetConstants.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"

#include <QVariantList>

QVariantMap QXPresetConstants::applicationInfoDictionary()
{
    const QString path = QXBundle::appBundle().pathForResource(kInfoDictionaryName, QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    const auto content = QXPropertyList::readFile(path);
    return content && content->typeId() == QMetaType::QVariantMap ? content->toMap() : QVariantMap();
}

QString QXPresetConstants::extensionForDocumentType(const QVariantMap& infoDictionary, const QString& typeName)
{
    // The loop does not stop at a match, so a later type of the same name replaces an earlier one:
    // "Preset" with [a] and then "Preset" with [b, c] gives "b". A last match without extensions
    // gives an empty string.
    QString extension;
    for (const QVariant& entry : infoDictionary.value(kDocumentTypesKey).toList()) {
        const QVariantMap type = entry.toMap();
        if (type.value(kTypeNameKey).toString() != typeName)
            continue;
        const QVariantList extensions = type.value(kTypeExtensionsKey).toList();
        extension = extensions.isEmpty() ? QString() : extensions.first().toString();
    }
    return extension;
}

QString QXPresetConstants::presetFileExtension()
{
    static const QString extension = extensionForDocumentType(applicationInfoDictionary(), kPresetTypeName);
    return extension;
}

QString QXPresetConstants::presetPackFileExtension()
{
    static const QString extension = extensionForDocumentType(applicationInfoDictionary(), kPresetPackTypeName);
    return extension;
}
