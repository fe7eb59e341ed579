#pragma once

#include <QList>
#include <QUrl>

#include <typeindex>

// How a document class configures its loading.
class QXMainModelConfigurationProtocol {
public:
    virtual ~QXMainModelConfigurationProtocol() = default;
    // The file to read: the original when it exists, else the history's cached copy.
    virtual QList<QUrl> urlsToLoad() = 0;
    // The processor interface the locator is asked for.
    virtual std::type_index imageProcessorConcreteProtocol() const = 0;
    // Links a freshly made processor to the document's history, app state and progress.
    virtual void configureImageProcessor() = 0;
};
