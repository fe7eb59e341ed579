/*
 * Opens a file dialog without blocking and hands its answer to a completion, and turns a stored
 * location into a folder to start in. beginSheet returns at once; the answer arrives later through
 * the dialog's finished signal, and the dialog then deletes itself, so the returned pointer must
 * not be kept past that.
 */
#include "Classes/Panels/Special/Common/QXOpenFilePanel.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace qxopenfilepanel {

QFileDialog* beginSheet(QWidget* anchor, const QString& title, const QStringList& extensions,
    const QString& startDirectory, std::function<void(std::optional<QString> path)> completion)
{
    auto* panel = new QFileDialog(anchor ? anchor->window() : nullptr, title);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QStringList patterns;
    // Both cases are listed, so "cube" gives *.cube and *.CUBE.
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    if (!patterns.isEmpty())
        panel->setNameFilter(QStringLiteral("%1 (%2)").arg(
            QXSLocalization::localizedStringForKey(QStringLiteral("Files")), patterns.join(u' ')));
    if (!startDirectory.isEmpty() && QFileInfo(startDirectory).isDir())
        panel->setDirectory(startDirectory);
    auto shared = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(completion));
    // Keeps the completion to one call even if finished is emitted again.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, shared, answered](int result) {
        if (*answered)
            return;
        *answered = true;
        const QStringList files = panel->selectedFiles();
        std::optional<QString> chosen;
        // An accepted path that is not an existing file counts as no choice.
        if (result == QDialog::Accepted && !files.isEmpty() && QFileInfo(files.first()).isFile())
            chosen = QFileInfo(files.first()).absoluteFilePath();
        if (*shared)
            (*shared)(chosen);
    });
    panel->open();
    return panel;
}

QString startDirectoryForLocation(const QString& location)
{
    if (location.isEmpty())
        return {};
    const QUrl url(location);
    // A file URL is turned into a path; a plain path such as /data/a.cube has no scheme and is
    // used as it stands.
    const QString path = url.isLocalFile() ? url.toLocalFile() : location;
    const QFileInfo info(path);
    if (info.isDir())
        return info.absoluteFilePath();
    // The file itself need not exist: /data/gone.cube still gives /data when that folder is there.
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

} // namespace qxopenfilepanel
