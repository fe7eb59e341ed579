#pragma once

// What the presets roads through the main window share: how far two pictures lie apart, waiting
// until a document's history has settled.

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

// The identifiers of the active layer's visible filters.
inline QStringList filters(const std::shared_ptr<QXDocument>& document)
{
    QStringList ids;
    for (const auto& layer : document->imageProcessor()->activeIPLayer()->visibleLayers())
        ids << layer->identifier();
    return ids;
}

} // namespace presetsroad
