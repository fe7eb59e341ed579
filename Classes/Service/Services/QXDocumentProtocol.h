#pragma once

#include <QString>

#include <memory>

class QAction;
class QXError;
class QXFileWrapper;

// What every document answers as a document of the document architecture: menu
// validation, the two save commands and the package's in-memory folder tree.
class QXDocumentProtocol {
public:
    virtual ~QXDocumentProtocol() = default;
    virtual bool validateMenuItem(QAction* item) = 0;
    virtual void saveDocument() = 0;
    virtual void saveDocumentAs() = 0;
    virtual bool readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName, QXError* error) = 0;
    // The package as a folder tree, or null with the error filled.
    virtual std::shared_ptr<QXFileWrapper> fileWrapperOfType(const QString& typeName, QXError* error) = 0;
};
