/*
 * Joins the document's export protocol to the export sheet and the image writer, both reached
 * through static calls on QXExportHelper, so the class keeps no state between calls. The sheet's
 * answer comes back through a callback as a Choice, which the caller can then hand to writeImage.
 */
#include "Classes/Export/QXExportToFile.h"

#include "Classes/Export/QXExportHelper.h"


void QXExportToFile::runExportPanel(QWidget* window, const QString& directory, const QString& name,
    const QVariantMap& properties, QSizeF imageSize, Chosen chosen)
{
    QXExportSheetInfo info = QXExportSheetInfo::defaultInfo();
    info.filePath = name;
    info.directory = directory;
    info.properties = properties;
    info.size = imageSize;
    info.depth = 16;
    QXExportHelper::showSingleExportSheetWithInfo(info, [chosen](const QString& path, const QXExportSheetInfo& sheet) {
        // An empty path means there is nothing to write, and `chosen` is then not called.
        if (path.isEmpty() || !chosen)
            return;
        Choice choice;
        choice.path = path;
        choice.uti = sheet.uti;
        choice.size = sheet.size;
        choice.colorSpace = sheet.colorspace;
        choice.depth = int(sheet.depth);
        choice.sharpenLevel = unsigned(sheet.sharpenLevel);
        choice.properties = sheet.properties;
        chosen(choice);
    }, window);
}

bool QXExportToFile::writeImage(const QImage& image, const Choice& choice, const QString& metadataSourcePath,
    QWidget* window)
{
    return QXExportHelper::saveImage(image, choice.path, choice.uti, choice.properties, metadataSourcePath, window);
}
