#pragma once

#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <QByteArray>

#include <functional>

class QXAbstractButton;
class QXDocument;
class QXSPluginModeManager;

// The top bar's Apply and Cancel in plug-in mode: the edited picture goes back over
// the file the host handed over, in the source's colour space, depth and type, and
// the editor ends; Cancel ends it without a result.
class QXPluginModeApply {
public:
    // The written type for a file extension (punctuation trimmed from both ends); empty
    // when the extension names no image type.
    static QString typeForFileExtension(const QString& extension);

    // Apply of the document at the colour space and depth of its source: keeps the
    // project for the host when allowed, renders and writes. The sender (may be null) is
    // disabled, and enabled again when nothing was written, so the photographer can try
    // again or cancel.
    static void applyPlugin(QXDocument& document, QXAbstractButton* sender, QXSPluginModeManager& manager,
        QXImageColorSpace colorSpace, int depth);
    static void cancelPlugin(QXAbstractButton* sender, QXSPluginModeManager& manager);

    enum class Outcome { Applied, NoSavePath, Failed };
    // Writes the rendered image over the save path (whole or not at all), runs the packer
    // for a Deflate-compressed Lightroom TIFF, then ends plug-in mode and asks the
    // application to quit. On a failed write `error` runs and plug-in mode goes on.
    static Outcome applyImage(const QImage& image, const QString& extension, const QVariantMap& properties,
        const QString& metadataSourcePath, const std::function<void()>& error, QXSPluginModeManager& manager,
        const QString& presetName = {}, const QString& presetID = {});

    // The document's project package, zipped; empty when it cannot be built.
    static QByteArray serializedProject(QXDocument& document);
    // The host's project read back into a new document, with the host's current image as its
    // original; false (logged) when the data is no project, so the caller opens the image instead.
    static bool readSerializedProject(QXDocument& document, const QByteArray& data, const QString& imagePath);
};
