#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

class QWidget;

// What the shared interface functions ask of the application around them: the
// document types, the image check of the batch front and the host flags. The
// application installs its own answers at start; until then, and in tests that
// install none, the defaults below answer.
class KRCommonEnvironment {
public:
    static inline const QString kCouldNotOpenFormat = QStringLiteral("The file \"%1\" could not be opened.");
    static inline const QString kMayBeDamagedFormat
        = QStringLiteral("It may be damaged or use a file format that %1 doesn’t recognize.");
    static inline const QString kImagesDifferText
        = QStringLiteral("The images do not match in format or size.");

    virtual ~KRCommonEnvironment() = default;

    // Runs inside a host application's editing extension (no plug-ins menu there).
    virtual bool isEmbeddedHost() const { return false; }
    // Started by a host application as its plug-in (the plug-in mode manager says so).
    virtual bool isPluginRunning() const;
    // File extensions of a document type ("ImageType"), in order.
    virtual QStringList allowedExtensionsForDocumentType(const QString& typeName) const;
    // True when the files can be opened together as images (same format and size);
    // otherwise shows the alert of the first failed check (a sheet on `window`) and answers false.
    virtual bool validateURLs(const QList<QUrl>& urls, QWidget* window);

    static KRCommonEnvironment& current();
    static void install(std::shared_ptr<KRCommonEnvironment> environment);
};
