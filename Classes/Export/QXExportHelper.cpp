#include "Classes/Export/QXExportHelper.h"

#include "Classes/Export/QXExportOptionsView.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/QXDispatch.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace {

QString& packerOverride()
{
    static QString path;
    return path;
}

double limited(double side)
{
    return std::clamp(side, QXExportHelper::kMinimumSide, QXExportHelper::kMaximumSide);
}

QFileDialog* exportDialog(const QXExportSheetInfo& info, bool folder, QWidget* window)
{
    auto* dialog = new QFileDialog(window ? window : QApplication::activeWindow());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    if (!info.directory.isEmpty() && QFileInfo(info.directory).isDir())
        dialog->setDirectory(info.directory);
    if (folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QXSLocalization::localizedStringForKey(QStringLiteral("Save")));
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        const QString name = QFileInfo(info.filePath).completeBaseName();
        dialog->selectFile(name.isEmpty() ? QStringLiteral("Untitled") : name);
    }
    return dialog;
}

void runSheet(const QXExportSheetInfo& info, bool folder, QXExportHelper::SheetCompletion completion, QWidget* window)
{
    QFileDialog* dialog = exportDialog(info, folder, window);
    QXExportOptionsView* options = QXExportOptionsView::exportOptionsViewWithMetadata(
        info.properties, info.uti, info.depth, qint64(info.size.width()), qint64(info.size.height()));
    options->addViewToSavePanel(dialog);
    QObject::connect(dialog, &QFileDialog::accepted, dialog, [dialog, options, folder, completion] {
        QString chosen = dialog->selectedFiles().value(0);
        if (!folder && !chosen.isEmpty()) {
            // The bytes follow the name: a typed extension we write picks the format.
            const QXImageDestination::Target target = QXImageDestination::targetForTypedPath(chosen, options->type());
            options->selectType(target.type);
            chosen = target.path;
        }
        const QXExportSheetInfo chosenInfo = QXExportHelper::sheetInfoWithOptionsView(*options);
        if (completion)
            qxdispatch::asyncMain([completion, chosen, chosenInfo] { completion(chosen, chosenInfo); });
    });
    dialog->open();
}

} // namespace

QSizeF QXExportHelper::imageSizeFromOriginalSize(const QSizeF& originalSize, const QSizeF& constrainingSize,
                                                 quint64 resizeType, bool doNotEnlarge)
{
    const double W = originalSize.width(), H = originalSize.height();
    if (resizeType < LongSide || resizeType > Dimensions || W <= 0 || H <= 0)
        return QSizeF(std::floor(W), std::floor(H));
    const double L = limited(constrainingSize.height());
    const bool landscape = W > H;
    double width = 0, height = 0;
    const auto byWidth = [&](double w) {
        width = w;
        height = w * H / W;
        if (height > kMaximumSide) {
            height = kMaximumSide;
            width = W * kMaximumSide / H;
        }
    };
    const auto byHeight = [&](double h) {
        height = h;
        width = h * W / H;
        if (width > kMaximumSide) {
            width = kMaximumSide;
            height = H * kMaximumSide / W;
        }
    };
    if (resizeType == LongSide) {
        landscape ? byWidth(L) : byHeight(L);
    } else if (resizeType == ShortSide) {
        landscape ? byHeight(L) : byWidth(L);
    } else {
        // The box is turned to the image's orientation.
        const double Lw = limited(constrainingSize.width());
        const double longer = std::max(W, H), shorter = std::min(W, H);
        double shortSide = std::min(Lw, L);
        double longSide = shortSide * (longer / shorter);
        if (longSide > std::max(Lw, L)) {
            longSide = std::max(Lw, L);
            shortSide = longSide * (shorter / longer);
        }
        width = landscape ? longSide : shortSide;
        height = landscape ? shortSide : longSide;
    }
    if (doNotEnlarge && width > W) {
        const double scale = W / width;
        width *= scale;
        height *= scale;
    }
    return QSizeF(std::floor(width), std::floor(height));
}

QXImageColorSpace QXExportHelper::colorSpaceForOptionsViewIndex(qint64 row)
{
    switch (row) {
    case 0:
        return QXImageColorSpaceSRGB;
    case 1:
        return QXImageColorSpaceAdobeRGB;
    case 2:
        return QXImageColorSpaceProPhoto;
    default:
        return QXImageColorSpaceUnspecified;
    }
}

QVariantMap QXExportHelper::mutableImagePropertiesForProperties(const std::optional<QVariantMap>& properties)
{
    QVariantMap writable = properties.value_or(QVariantMap());
    writable.insert(qximageproperty::TIFFDictionary, writable.value(qximageproperty::TIFFDictionary).toMap());
    writable.insert(qximageproperty::LossyCompressionQuality, 0.85);
    return writable;
}

bool QXExportHelper::needsTiffPacker(const QString& uti, const QVariantMap& properties, const QString& originalImagePath)
{
    if (originalImagePath.isEmpty())
        return false;
    if (uti.compare(QXImageDestination::TypePhotoshop, Qt::CaseInsensitive) == 0)
        return true;
    return !properties.contains(qximageproperty::ExifDictionary)
        && QFileInfo(originalImagePath).suffix().toLower() == QStringLiteral("raf");
}

QString QXExportHelper::tiffPackerPath()
{
    return packerOverride().isEmpty() ? KRCommon::tiffHelperLaunchPath() : packerOverride();
}

void QXExportHelper::setTiffPackerPathForTesting(const QString& path)
{
    packerOverride() = path;
}

bool QXExportHelper::saveImage(const QImage& image, const QString& path, const QString& uti,
                               const QVariantMap& properties, const QString& originalImagePath, QWidget* alertWindow)
{
    if (image.isNull() || path.isEmpty())
        return false;
    QXError error;
    if (!QXImageDestination::writeToFile(image, path, uti, properties, originalImagePath, &error)) {
        QXLOG(QStringLiteral("Export failed: %1").arg(error.localizedDescription()));
        QXAlert::beginSheetModalForWindow(alertWindow,
                                          QXSLocalization::localizedStringForKey(QStringLiteral("Image cannot be saved")),
                                          error.localizedDescription(),
                                          {QXSLocalization::localizedStringForKey(QStringLiteral("OK"))});
        return false;
    }
    if (needsTiffPacker(uti, properties, originalImagePath)) {
        // An argument list, never a shell line: the paths are the user's.
        const int status = QProcess::execute(tiffPackerPath(), {QStringLiteral("-cm"), originalImagePath, path});
        if (status != 0)
            QXLOG(QStringLiteral("The metadata packer ended with status %1; the image is kept as written.").arg(status));
    }
    return true;
}

QXExportSheetInfo QXExportHelper::exportSheetInfoFromImageInfo(const QString& path, const QSizeF& size)
{
    QXExportSheetInfo info = QXExportSheetInfo::defaultInfo();
    info.properties = QXImageUtils::imagePropertiesAtPath(path).value_or(QVariantMap());
    info.size = size;
    info.filePath = path;
    return info;
}

QXExportSheetInfo QXExportHelper::sheetInfoWithOptionsView(const QXExportOptionsView& view)
{
    QXExportSheetInfo info = QXExportSheetInfo::defaultInfo();
    info.constrainingSize = view.constrainingSize();
    info.resizeType = view.resizeType();
    info.uti = view.type();
    info.depth = view.depth();
    info.properties = view.imageProperties();
    info.sharpenLevel = view.sharpenLevel();
    info.size = view.newSize();
    info.colorspace = colorSpaceForOptionsViewIndex(view.colorSpaceIndex());
    return info;
}

void QXExportHelper::showSingleExportSheetWithInfo(const QXExportSheetInfo& info, SheetCompletion completion,
                                                   QWidget* window)
{
    runSheet(info, false, std::move(completion), window);
}

void QXExportHelper::showMultiExportSheetWithInfo(const QXExportSheetInfo& info, SheetCompletion completion,
                                                  QWidget* window)
{
    runSheet(info, true, std::move(completion), window);
}
