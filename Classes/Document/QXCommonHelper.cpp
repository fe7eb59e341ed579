/*
 * Answers which file types the application handles from the document types declared in its
 * bundle's property list. The list is read on first use and cached, and the other lookups are
 * built on it, two of them with a cache of their own. Each cache has its own mutex, so the
 * functions may be called from several threads.
 */
#include "QXCommonHelper.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"

#include <QFileInfo>

#include <mutex>

namespace {

const QString kDocumentTypesKey = QStringLiteral("CFBundleDocumentTypes");
const QString kTypeNameKey = QStringLiteral("CFBundleTypeName");
const QString kTypeRoleKey = QStringLiteral("CFBundleTypeRole");
const QString kTypeExtensionsKey = QStringLiteral("CFBundleTypeExtensions");

QVariantList documentTypes()
{
    return QXCommonHelper::mainBundleInfo().value(kDocumentTypesKey).toList();
}

QStringList extensionsOf(const QVariantMap& type)
{
    return type.value(kTypeExtensionsKey).toStringList();
}

} // namespace

QVariantMap QXCommonHelper::mainBundleInfo()
{
    static std::mutex mutex;
    static QVariantMap info;
    std::lock_guard lock(mutex);
    // Empty also stands for not loaded, so a missing or unreadable file is tried again on the next
    // call.
    if (info.isEmpty()) {
        const QString path = QXBundle::appBundle().pathForResource(QStringLiteral("Info"), QStringLiteral("plist"));
        if (!path.isEmpty())
            info = QXPropertyList::readFile(path).value_or(QVariant()).toMap();
    }
    return info;
}

QStringList QXCommonHelper::imageExtensions()
{
    static std::mutex mutex;
    static QStringList extensions;
    // Held while mainBundleInfo takes its own mutex; that function calls nothing back here, so the
    // locks are taken in one order.
    std::lock_guard lock(mutex);
    if (extensions.isEmpty()) {
        // The second name is tried only if the first gave no extensions.
        for (const QString& name : { QStringLiteral("ImageType"), QStringLiteral("DocumentType") }) {
            for (const QVariant& entry : documentTypes()) {
                const QVariantMap type = entry.toMap();
                if (type.value(kTypeNameKey).toString() == name) {
                    extensions = extensionsOf(type);
                    // Only the first entry with the name counts, even if it lists no extensions.
                    break;
                }
            }
            if (!extensions.isEmpty())
                break;
        }
    }
    return extensions;
}

QString QXCommonHelper::documentExtension()
{
    static std::mutex mutex;
    static QString extension;
    std::lock_guard lock(mutex);
    if (extension.isEmpty()) {
        for (const QVariant& entry : documentTypes()) {
            const QVariantMap type = entry.toMap();
            if (type.value(kTypeRoleKey).toString() == QStringLiteral("Editor")) {
                // value(0) gives an empty string when the entry lists no extensions.
                extension = extensionsOf(type).value(0);
                break;
            }
        }
    }
    return extension;
}

QString QXCommonHelper::pathWithDocumentExtension(const QString& path)
{
    const QString extension = documentExtension();
    if (path.isEmpty() || extension.isEmpty()
        || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    // Appends rather than replaces: if the extension were abc, shot.png would become shot.png.abc,
    // while shot.ABC is returned unchanged above.
    return path + u'.' + extension;
}

QStringList QXCommonHelper::allowedExtensionsForDocumentType(const QString& typeName)
{
    QStringList extensions;
    for (const QVariant& entry : documentTypes()) {
        const QVariantMap type = entry.toMap();
        // An empty type name matches each entry. Extensions shared by several entries are repeated
        // in the result.
        if (typeName.isEmpty() || type.value(kTypeNameKey).toString() == typeName)
            extensions += extensionsOf(type);
    }
    return extensions;
}
