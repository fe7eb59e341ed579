#pragma once

#include "Classes/Document/QXDocument.h"

// The class the document controller opens files as: its own window per document,
// the project processor, and the copy form of the package.
class QXZevDocument : public QXDocument, public QXZevMainModelProtocol {
public:
    std::type_index imageProcessorConcreteProtocol() const override;
    std::shared_ptr<QXFileWrapper> fileWrapperForCopy(QXError* error) override;
    // Hides any overlay of the window, then shows one titled `title` over it.
    void showProgressWithTitle(const QString& title);

protected:
    friend class QXDocument;
    QXZevDocument() = default;
};
