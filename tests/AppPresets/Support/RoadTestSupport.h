#pragma once

// What the presets roads through the main window share: how far two pictures lie apart, waiting
// until a document's history has settled, and a save and reopen.

#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/TestSupport.h"

#include "Classes/Document/QXDocument.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QImage>
#include <QUrl>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace presetsroad {

using testsupport::largestDifference;

inline void settle(const std::shared_ptr<QXDocument>& document)
{
    const auto history = document->historyManager();
    testsupport::waitUntil([&] { return !history->disableHistoryRegistration(); });
    testsupport::spinEventLoop(30);
}

// Saves the document as a project and opens it again in a window of its own; null (with the
// reason reported) when that fails.
inline std::shared_ptr<QXDocument> saveAndReopen(QXZevDocumentController& controller,
                                                 const std::shared_ptr<QXDocument>& document, const QString& package)
{
    QXError error;
    if (!document->writeToURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error)) {
        ADD_FAILURE() << "not saved: " << error.localizedDescription().toStdString();
        return nullptr;
    }
    const auto opened = controller.documents().size();
    controller.applicationOpenFiles({ package });
    if (!testsupport::waitUntil([&] { return controller.documents().size() > opened; }, 10000)) {
        ADD_FAILURE() << "the project did not open";
        return nullptr;
    }
    const auto reopened = controller.documents().back();
    testsupport::waitUntil([&] { return reopened->documentLoaded() || mainviewtest::dismissAlert(); }, 15000);
    if (!reopened->documentLoaded()) {
        ADD_FAILURE() << "the project did not load";
        return nullptr;
    }
    settle(reopened);
    return reopened;
}

// The identifiers of the active layer's visible filters.
inline QStringList filters(const std::shared_ptr<QXDocument>& document)
{
    QStringList ids;
    for (const auto& layer : document->imageProcessor()->activeIPLayer()->visibleLayers())
        ids << layer->identifier();
    return ids;
}

} // namespace presetsroad
