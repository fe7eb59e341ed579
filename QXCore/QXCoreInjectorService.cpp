/*
 * Fills the locator with one factory for each interface the core can make, all in the constructor,
 * and offers a single shared instance. Requests without parameters go to the plain factories, and
 * requests with parameters to a second set that reads a file location or an image from the map.
 * The file-based factories turn back to the plain request when the map names no file.
 */
#include "QXCore/QXCoreInjectorService.h"

#include "Frameworks/QXClasses/QXFoldersMonitor.h"
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"
#include "QXCore/ImageProcessing/QXZev17Processor.h"
#include "QXCore/ImageProcessing/QXZev18Processor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"

#include <QImage>
#include <QUrl>

namespace {

// A file location given as a path or as a file URL; empty for anything else.
QString filePathFromParameter(const QVariant& value)
{
    // The exact type matters because a QString also converts to QUrl. The string "/home/a.jpg"
    // would become a URL without a scheme, isLocalFile() would be false and the path would be
    // lost; here it falls through to the string case. A URL that is not local gives an empty path.
    if (value.canConvert<QUrl>() && value.typeId() == QMetaType::QUrl) {
        const QUrl url = value.toUrl();
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return {};
}

// The processor of class T from the file under "QXRavxImageUrl", else whatever the asked
// locator answers without parameters.
template <typename T, typename Protocol> QXBaseInjectorService::ParamsFactory<Protocol> processorFromFile()
{
    // The receiver is the locator that was asked, so one that falls back to this one can still
    // answer with its own registration when the key is absent. A key that is present but holds no
    // usable path gives null instead of a processor without an image.
    return [](const QXBaseInjectorService& receiver, const QVariantMap& params) -> std::shared_ptr<Protocol> {
        if (!params.contains(QXCoreInjectorService::kQXRavxImageUrlKey))
            return receiver.makeInstanceByProtocol<Protocol>();
        const QString path = filePathFromParameter(params.value(QXCoreInjectorService::kQXRavxImageUrlKey));
        if (path.isEmpty())
            return nullptr;
        return QXRavxProcessor::createWithURL<T>(path);
    };
}

} // namespace

QXCoreInjectorService::QXCoreInjectorService()
{
    // Built on an empty owner, the pointer is not null but has a use count of 0, so releasing it
    // deletes nothing. A weak_ptr taken from it would count as expired at once.
    registerFactory<QXLayerSettingsProtocol>([] {
        // One per process: shared without ownership.
        return std::shared_ptr<QXLayerSettingsProtocol>(
            std::shared_ptr<void>(), const_cast<QXLayerSettings*>(&QXLayerSettings::settings()));
    });
    registerFactory<QXImageProcessorProtocol>([] { return QXRavxProcessor::create(); });
    registerFactory<QXHDRImageProcessorProtocol>([] { return QXRavxProcessor::create<QXHDRProcessor>(); });
    // The edition processors have protected constructors with QXRavxProcessor as a friend, so they
    // are made through its create() and not with std::make_shared.
    registerFactory<QXZivezor18ImageProcessorProtocol>([] { return QXRavxProcessor::create<QXZivezor18Processor>(); });
    registerFactory<QXZev18ImageProcessorProtocol>([] { return QXRavxProcessor::create<QXZev18Processor>(); });
    registerFactory<QXZev17ImageProcessorProtocol>([] { return QXRavxProcessor::create<QXZev17Processor>(); });
    registerFactory<QXHDRSettingsProtocol>([] { return std::make_shared<QXHDRSettings>(QXHDRSettings::defaultSettings()); });
    registerFactory<QXPresetModelProtocol>([] { return std::make_shared<QXPreset>(); });
    registerFactory<QXLayerStateModelProtocol>([] { return std::make_shared<QXLayerState>(); });
    registerFactory<QXPresetGroupModelProtocol>([] { return std::make_shared<QXPresetGroup>(); });
    registerFactory<QXWorkspaceModelProtocol>([] { return std::make_shared<QXWorkspace>(); });
    registerFactory<QXLayerProtocol>([] { return QXIPLayerFactory::layer(); });
    registerFactory<QXHistoryManagerProtocol>([] { return std::make_shared<QXHistoryManager>(); });

    registerParamsFactory<QXImageProcessorProtocol>(processorFromFile<QXRavxProcessor, QXImageProcessorProtocol>());
    registerParamsFactory<QXZev17ImageProcessorProtocol>(
        processorFromFile<QXZev17Processor, QXZev17ImageProcessorProtocol>());
    registerParamsFactory<QXImageProtocol>(
        [](const QXBaseInjectorService&, const QVariantMap& params) -> std::shared_ptr<QXImageProtocol> {
            const QVariant value = params.value(kNSImageKey);
            // A missing key yields an invalid QVariant, which fails this test as well. Other
            // picture types are not converted.
            if (value.typeId() != QMetaType::QImage)
                return nullptr;
            const QImage image = value.value<QImage>();
            return image.isNull() ? nullptr : std::make_shared<QXIPImage>(image);
        });
}

const QXCoreInjectorService& QXCoreInjectorService::shared()
{
    // Built on the first call; C++ makes this initialisation happen once even when threads arrive
    // together.
    static const QXCoreInjectorService locator;
    return locator;
}
