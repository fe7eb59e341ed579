/*
 * Keeps a document's file, name and windows, and runs its reading and saving. Reading turns the
 * URL into a wrapper tree and hands it to the subclass; saving asks the subclass for a tree and
 * writes it. The document takes over the URL and type only once either has worked. Windows are
 * held as weak pointers, not owned.
 */
#include "QXPlatformDocument.h"

#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/QXCommonHelper.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"

#include <QFileInfo>

QXPlatformDocument::QXPlatformDocument() = default;

QStringList QXPlatformDocument::allowedExtensionsForDocumentType(const QString& typeName)
{
    return QXCommonHelper::allowedExtensionsForDocumentType(typeName);
}

QXPlatformDocument::~QXPlatformDocument() = default;

void QXPlatformDocument::setFileURL(const QUrl& url)
{
    if (url == m_fileURL)
        return;
    m_fileURL = url;
    QXNotificationCenter::defaultCenter().post(QXDocumentDisplayNameDidChangeNotification, this);
}

QString QXPlatformDocument::displayName() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    // Only the last extension goes: My.Song.pkg shows as My.Song.
    if (!m_fileURL.isEmpty())
        return QFileInfo(m_fileURL.toLocalFile()).completeBaseName();
    return kUntitledDisplayName;
}

void QXPlatformDocument::setDisplayName(const QString& name)
{
    if (name == m_displayName)
        return;
    m_displayName = name;
    // Titles come from displayName(), not `name`, so an empty name brings back the file's name or
    // the untitled one.
    for (QWidget* window : windowControllers())
        window->setWindowTitle(displayName());
    QXNotificationCenter::defaultCenter().post(QXDocumentDisplayNameDidChangeNotification, this);
}

QList<QWidget*> QXPlatformDocument::windowControllers() const
{
    QList<QWidget*> windows;
    for (const auto& window : m_windows) {
        // A QPointer turns null when its widget is destroyed; such entries are skipped here. The
        // returned copy stays intact if m_windows changes while a caller loops over it.
        if (window)
            windows.append(window.data());
    }
    return windows;
}

void QXPlatformDocument::addWindowController(QWidget* window)
{
    if (!window || windowControllers().contains(window))
        return;
    m_windows.append(window);
}

void QXPlatformDocument::removeWindowController(QWidget* window)
{
    // Entries of destroyed widgets are swept out along the way.
    m_windows.removeIf([window](const QPointer<QWidget>& held) { return !held || held.data() == window; });
}

QWidget* QXPlatformDocument::windowForSheet() const
{
    const auto windows = windowControllers();
    return windows.isEmpty() ? nullptr : windows.first()->window();
}

void QXPlatformDocument::updateChangeCount()
{
    QXNotificationCenter::defaultCenter().post(QXDocumentEditedDidChangeNotification, this);
}

bool QXPlatformDocument::readFromURL(const QUrl& url, const QString& typeName, QXError* error)
{
    // A link the user opened stands for what it names: that is read, and saved to later.
    const QString path = qxfile::linkedPath(url.toLocalFile());
    const auto wrapper = QXFileWrapper::readFromPath(path, error);
    if (!wrapper)
        return false;
    if (!readFromFileWrapper(*wrapper, typeName, error))
        return false;
    setFileURL(QUrl::fromLocalFile(path));
    setFileType(typeName);
    return true;
}

bool QXPlatformDocument::writeToURL(const QUrl& url, const QString& typeName, QXError* error)
{
    const auto wrapper = fileWrapperOfType(typeName, error);
    if (!wrapper)
        return false;
    return wrapper->writeToPath(url.toLocalFile(), error);
}

void QXPlatformDocument::saveToURL(const QUrl& url, const QString& typeName, SaveCompletion completion)
{
    QXError error;
    const bool saved = writeToURL(url, typeName, &error);
    if (saved) {
        setFileURL(url);
        setFileType(typeName);
    }
    // Posted after a failed save as well. The completion runs last, before this method returns,
    // and after a successful save it already sees the new URL.
    updateChangeCount();
    if (completion)
        completion(saved, error);
}

void QXPlatformDocument::close()
{
    if (m_closed)
        return;
    // Set before anything is posted or closed, so that a close() called back from an observer or a
    // window returns at once.
    m_closed = true;
    QXNotificationCenter::defaultCenter().post(QXDocumentWillCloseNotification, this);
    for (QWidget* window : windowControllers())
        window->close();
    m_windows.clear();
}
