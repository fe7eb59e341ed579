/*
 * An open dialog in which folders with certain extensions, called packages, are chosen like files
 * instead of being entered. Double-clicks and Return are caught in an event filter on the dialog's
 * views, while the Open button and typed names come through accept. Both paths hand their
 * candidates to acceptWithPackages, which closes the dialog if at least one is a package;
 * otherwise the usual QFileDialog behaviour runs. Either way the result ends up in m_chosen.
 */
#include "Platform/UI/QXOpenPanel.h"

#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

QXOpenPanel::QXOpenPanel(QWidget* parent, const QString& title, const QStringList& packageExtensions)
    : QFileDialog(parent, title)
    , m_packageExtensions(packageExtensions)
{
    // The views and the name field are looked up as child widgets, which a native dialog would not
    // provide.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    // The list and the detail view enter a folder on a double-click or Return before the panel
    // hears of it; a package is caught on its way in.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        // These are the object names Qt gives its two file views; other item views in the dialog,
        // such as the sidebar, keep their behaviour.
        if (view->objectName() != QLatin1String("listView") && view->objectName() != QLatin1String("treeView"))
            continue;
        // Key presses arrive at the view itself but mouse events at its viewport, so both need the
        // filter.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
}

bool QXOpenPanel::isPackage(const QString& path, const QStringList& packageExtensions)
{
    if (path.isEmpty())
        return false;
    // Cleaning drops a trailing slash, which would otherwise leave an empty file name and no
    // suffix to compare.
    const QFileInfo info(QDir::cleanPath(path));
    if (!info.isDir())
        return false;
    for (const QString& extension : packageExtensions)
        if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Resolves the name field as a shell would: "~/a" goes under the home folder and a relative name
// under the folder being shown.
QString QXOpenPanel::typedPath() const
{
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString typed = edit ? edit->text().trimmed() : QString();
    if (typed.isEmpty())
        return {};
    if (typed == u'~' || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    return QDir::isAbsolutePath(typed) ? typed : directory().filePath(typed);
}

// Returns false with nothing changed when no path is a package, so the caller can go on with the
// normal handling.
bool QXOpenPanel::acceptWithPackages(const QStringList& paths)
{
    if (std::none_of(paths.cbegin(), paths.cend(), [this](const QString& path) { return isPackage(path, m_packageExtensions); }))
        return false;
    QList<QUrl> chosen;
    for (const QString& path : paths) {
        const QString clean = QDir::cleanPath(path);
        const QUrl url = QUrl::fromLocalFile(QFileInfo(clean).absoluteFilePath());
        // Plain folders are not documents; only packages and files go with them.
        if ((isPackage(clean, m_packageExtensions) || QFileInfo(clean).isFile()) && !chosen.contains(url))
            chosen << url;
    }
    m_chosen = chosen;
    // Skips QFileDialog::accept, which would enter the folder instead of choosing it. The choice
    // is stored first so that it is ready when the dialog's signals fire.
    QDialog::accept();
    return true;
}

void QXOpenPanel::accept()
{
    // Typed text goes first, since it may name a package that is not selected in the view.
    const QString typed = typedPath();
    if (!typed.isEmpty() && acceptWithPackages({ typed }))
        return;
    if (acceptWithPackages(selectedFiles()))
        return;
    QFileDialog::accept();
    // The base class may enter a folder or reject a missing file and stay open, so the choice is
    // taken only once the dialog was really accepted.
    if (result() == QDialog::Accepted)
        m_chosen = selectedUrls();
}

bool QXOpenPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    // A viewport is a child of its view, so the view is found through the parent.
    if (!view && watched->parent())
        view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view)
        return QFileDialog::eventFilter(watched, event);
    QModelIndex index;
    if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            index = view->indexAt(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress && watched == view) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            index = view->currentIndex();
    }
    const QString path = index.isValid() ? index.data(QFileSystemModel::FilePathRole).toString() : QString();
    if (isPackage(path, m_packageExtensions)) {
        // Return chooses everything selected, as Open does; a double-click the package under it.
        const QStringList paths = event->type() == QEvent::KeyPress ? selectedFiles() + QStringList { path } : QStringList { path };
        // Swallowing the event keeps the view from opening the folder afterwards.
        if (acceptWithPackages(paths))
            return true;
    }
    return QFileDialog::eventFilter(watched, event);
}
