#pragma once

#include "Classes/Export/QXExportSheetInfo.h"
#include "QXCore/ImageProcessing/QXImageColorSpace.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>

class QXExportOptionsView;
class QWidget;

// The rules every road out of the editor shares: the output size, the colour
// space of an options row, the writable properties and writing one file.
class QXExportHelper {
public:
    static constexpr double kMinimumSide = 50;
    static constexpr double kMaximumSide = 15000;
    enum ResizeType : quint64 { Original = 0, LongSide = 1, ShortSide = 2, Dimensions = 3 };

    static QSizeF imageSizeFromOriginalSize(const QSizeF& originalSize, const QSizeF& constrainingSize,
                                            quint64 resizeType, bool doNotEnlarge);
    static QXImageColorSpace colorSpaceForOptionsViewIndex(qint64 row);
    static QVariantMap mutableImagePropertiesForProperties(const std::optional<QVariantMap>& properties);

    // Writes the image with the source file's metadata; false (after the alert
    // "Image cannot be saved" on the window) when nothing was written: no image, no
    // destination, or a failed write, which leaves no partial file and keeps an
    // older one. The packer runs only after a successful write.
    static bool saveImage(const QImage& image, const QString& path, const QString& uti,
                          const QVariantMap& properties, const QString& originalImagePath,
                          QWidget* alertWindow = nullptr);

    // Whether the packer must copy the source's metadata into the written file.
    static bool needsTiffPacker(const QString& uti, const QVariantMap& properties, const QString& originalImagePath);
    // The packer program; tests point it at a stand-in.
    static QString tiffPackerPath();
    static void setTiffPackerPathForTesting(const QString& path);

    static QXExportSheetInfo exportSheetInfoFromImageInfo(const QString& path, const QSizeF& size);
    static QXExportSheetInfo sheetInfoWithOptionsView(const QXExportOptionsView& view);
    using SheetCompletion = std::function<void(const QString& chosenPath, const QXExportSheetInfo& info)>;
    // The sheet is window-modal over the window (the active window when none is given); the
    // completion runs on a later turn, only when the photographer confirms.
    static void showSingleExportSheetWithInfo(const QXExportSheetInfo& info, SheetCompletion completion,
                                              QWidget* window = nullptr);
    static void showMultiExportSheetWithInfo(const QXExportSheetInfo& info, SheetCompletion completion,
                                             QWidget* window = nullptr);
};
