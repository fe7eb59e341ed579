#pragma once

#include <QStringList>
#include <QVariantMap>

// The application's document types, read from its Info.plist and kept for the process.
class QXCommonHelper {
public:
    // The extensions of the "ImageType" document type, else of "DocumentType".
    static QStringList imageExtensions();
    // The first extension of the first document type whose role is "Editor".
    static QString documentExtension();
    // `path` as a project's name: kept when it ends in the document extension (any letter
    // case), else with the extension added ("trip.jpg" becomes "trip.jpg.zvrn").
    static QString pathWithDocumentExtension(const QString& path);
    // The extensions of every document type named `typeName` (every type when empty), in order.
    static QStringList allowedExtensionsForDocumentType(const QString& typeName);
    // The application's Info.plist; empty when it cannot be read.
    static QVariantMap mainBundleInfo();
};
