// The bracket rows of the batch window's bracket view in a window of their own: the given
// pictures (or seven made here) in brackets of three, with their thumbnails, for walking the
// view by hand on a real display. Usage: BatchBracketGallery [picture ...]

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Batch/UI/Brackets/QXBatchPreviewBracketViewController.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Platform/QXFileManager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A gradient picture in its own hue, with its number written large.
QString makePicture(const QDir& folder, int number)
{
    QImage image(600, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 400);
    gradient.setColorAt(0, QColor::fromHsv((number * 47) % 360, 160, 90));
    gradient.setColorAt(1, QColor::fromHsv((number * 47 + 40) % 360, 200, 230));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(160);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    const QString path = folder.filePath(QStringLiteral("IMG_%1.jpg").arg(number, 4, 10, QLatin1Char('0')));
    image.save(path, "JPEG", 90);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QXApplicationAppearance::apply();
    QXBundle::appBundle().setResourcePath(QStringLiteral(ZEVRANE_SOURCE_DIR "/Resources"));
    QTemporaryDir container;
    qxfile::setContainerDirectory(container.path());

    QList<QUrl> urls;
    for (const QString& path : app.arguments().mid(1))
        urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (urls.isEmpty())
        for (int number = 1; number <= 7; ++number)
            urls << QUrl::fromLocalFile(makePicture(QDir(container.path()), number));
    QList<QList<QUrl>> brackets;
    for (qsizetype i = 0; i < urls.size(); i += 3)
        brackets << urls.mid(i, 3);

    const auto model = QXBatchPreviewModel::create();
    const auto thumbs = QXThumbBatchPreview::create();
    model->addURLs(urls, false);
    QXBatchPreviewBracketViewController view(model, thumbs);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(QStringLiteral("QXBatchProcessingBackgroundColor")));
    view.setPalette(palette);
    view.setAutoFillBackground(true);
    view.widget()->setPalette(palette);
    view.widget()->setAutoFillBackground(true);
    view.setWindowTitle(QStringLiteral("Batch brackets"));
    view.resize(470, 640);
    view.setBrackets(brackets);
    view.show();
    return app.exec();
}
