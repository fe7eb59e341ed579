#pragma once

#include "Platform/QXError.h"

#include <QList>
#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QXFileWrapper;

// The document architecture's part of a document: its file, type, display name,
// windows and dirty flag, and the read, save and print entries the document
// controller calls. Main thread only. Notifications are posted with the
// document object (this QObject) as sender.
class QXPlatformDocument : public QObject {
public:
    static inline const QString QXDocumentDisplayNameDidChangeNotification
        = QStringLiteral("QXDocumentDisplayNameDidChangeNotification");
    static inline const QString QXDocumentEditedDidChangeNotification
        = QStringLiteral("QXDocumentEditedDidChangeNotification");
    static inline const QString QXDocumentWillCloseNotification = QStringLiteral("QXDocumentWillCloseNotification");
    static inline const QString kUntitledDisplayName = QStringLiteral("Untitled");

    using SaveCompletion = std::function<void(bool success, const QXError& error)>;

    QXPlatformDocument();
    ~QXPlatformDocument() override;

    // The extensions of the application's document types named `typeName` (all when empty).
    static QStringList allowedExtensionsForDocumentType(const QString& typeName);

    // ---- file
    QUrl fileURL() const { return m_fileURL; }
    void setFileURL(const QUrl& url);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type) { m_fileType = type; }
    // The set name, else the file's name without extension, else "Untitled".
    virtual QString displayName() const;
    void setDisplayName(const QString& name);

    // ---- windows: the controllers' top-level widgets; the first one carries sheets
    QList<QWidget*> windowControllers() const;
    virtual void addWindowController(QWidget* window);
    void removeWindowController(QWidget* window);
    virtual void makeWindowControllers() { }
    QWidget* windowForSheet() const;

    // ---- dirty flag
    virtual bool isDocumentEdited() = 0;
    // Tells observers (window title, close confirmation) that the flag may have changed.
    void updateChangeCount();

    // ---- reading: a folder or file is read into a tree, then handed to the document
    virtual bool readFromURL(const QUrl& url, const QString& typeName, QXError* error = nullptr);
    virtual bool readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName, QXError* error) = 0;

    // ---- writing
    virtual std::shared_ptr<QXFileWrapper> fileWrapperOfType(const QString& typeName, QXError* error) = 0;
    // Writes the package tree at the URL (whole or not at all).
    virtual bool writeToURL(const QUrl& url, const QString& typeName, QXError* error);
    // Writes, then takes the URL and type as the document's own and clears the dirty flag.
    virtual void saveToURL(const QUrl& url, const QString& typeName, SaveCompletion completion);

    // ---- closing
    virtual void close();
    bool isClosed() const { return m_closed; }

private:
    QUrl m_fileURL;
    QString m_fileType;
    QString m_displayName;
    QList<QPointer<QWidget>> m_windows;
    bool m_closed = false;
};
