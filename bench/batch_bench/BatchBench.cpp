// The batch road, whole process: COUNT copies of the generated 24 MP JPEG through the
// run controller, as the batch window runs them:
//   batch_bench [COUNT]   (20 when not given)
// Options: exposure +0.5 EV, contrast +20 and saturation +20 as a library preset, medium
// sharpening, the long side at half the image (3000 px), JPEG quality 90, one output per
// file. Prints a line per file, then wall time and peak RSS.
#include "BenchData.h"
#include "BenchInputs.h"

#include "Classes/Batch/QXBatchOptions.h"
#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "Platform/QXFileManager.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Sets the value on each parameter with that identifier, across all effects of the layer. A name
// that matches nothing changes nothing and reports nothing, so a misspelt identifier would leave
// the adjustment at its previous value.
void setParameter(const std::shared_ptr<QXIPLayer>& layer, const QString& name, double value)
{
    for (const auto& effect : layer->effects())
        for (const auto& parameter : effect->parameters())
            if (parameter->identifier() == name)
                parameter->setValue(value);
}

// The light chain's adjustments as a stored library preset; its uuid.
QString lightChainPreset()
{
    const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
    auto holder = QXIPLayerFactory::layer();
    auto light = provider->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), holder);
    setParameter(light, QStringLiteral("Exposure"), 0.5);
    setParameter(light, QStringLiteral("Contrast"), 20);
    auto colour = provider->makeAdjustmentLayer(QStringLiteral("ColorAdjustmentLayer"), holder);
    setParameter(colour, QStringLiteral("Saturation"), 20);
    // Both adjustment layers were made with the holder as parent argument, but they still have to
    // be added to it, because only the holder is serialized below.
    holder->addLayer(light);
    holder->addLayer(colour);
    QVariantMap dictionary = holder->serializeWithOptions(std::nullopt);
    dictionary.insert(QXPreset::kIdentifierKey, QStringLiteral("Light chain.zvp"));
    return QXPresetService::createPresetWithDic(dictionary);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that atoi reads as 0, and negative numbers, become 1: "abc" and "-5" both run one file.
    // The count is therefore at least 1, which keeps the division by it at the end valid.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    // Declared before the controller, so both folders outlive it; their destructors delete the
    // copies and the outputs.
    QTemporaryDir container, work;
    // Has to come before the preset is created, so that container storage already points at the
    // temporary folder.
    qxfile::setContainerDirectory(container.path());
    const QString source = QString::fromStdString(bench::in24Jpeg());
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        // The index is padded to two digits, so 7 gives in_07.jpg and 123 gives in_123.jpg; each
        // copy gets its own name.
        const QString copy = QDir(work.path()).filePath(QStringLiteral("in_%1.jpg").arg(i, 2, 10, QChar(u'0')));
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
            return 1;
        }
        urls << QUrl::fromLocalFile(copy);
    }
    const QString uuid = lightChainPreset();
    if (uuid.isEmpty())
        std::printf("preset could not be stored: the run applies none\n");

    QXBatchOptions options = QXBatchOptions::newBatchOptions();
    options.setSaveType(QXImageDestination::TypeJPEG);
    options.setCompressionQuality(0.9);
    options.setSizeToFitType(1);
    options.setLongEdge(bench::kInputWidth / 2.0);
    options.setChooseFolder(true);
    options.setOutputFolderPath(QDir(work.path()).filePath(QStringLiteral("out")));
    options.setAskForPermission(false);
    // The preset is found by group and uuid, so the uuid must be the one returned when it was
    // stored. The cast makes the variant hold a qint64 instead of an int.
    options.setImageProcessingSettings({{kQXBatchSettingsPresetGroupId, QXPreset::kDefaultGroupIdentifier},
                                        {kQXBatchSettingsPresetUUID, uuid},
                                        {kQXBatchSettingsPresetAmount, 1.0},
                                        {kQXZevraneBatchSettingsSharpeningLevel, qint64(2)}});

    auto controller = QXZevraneBatchProcessingController::create();
    controller->setImageUrls(urls);
    controller->setBatchOptions(options);
    // Started after copying and preset creation, so the wall time leaves both out.
    QElapsedTimer timer;
    timer.start();
    // The callbacks capture these by reference, so main must not leave this scope before the run
    // ends. The done flag ends the loop below, while finished keeps the reported result.
    bool finished = false, done = false;
    int failures = 0;
    controller->processImagesWithImageStartProcessBlock(
        {},
        [&](const QList<QUrl>&, qint64 index, bool success, const std::optional<QXError>& error, bool*) {
            if (!success)
                ++failures;
            std::printf("file %2lld/%d %s %.2f s%s%s\n", index + 1, count, success ? "done" : "FAILED",
                        timer.elapsed() / 1000.0, error ? ": " : "", error ? qPrintable(error->localizedDescription()) : "");
            // Redirected output is usually block-buffered; flushing shows each file's line as it
            // completes.
            std::fflush(stdout);
        },
        [&](bool ok) {
            finished = ok;
            done = true;
        });
    // There is no app.exec() here, so this loop delivers the main thread's events until the
    // completion callback sets the flag.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double wall = timer.elapsed() / 1000.0;
    // The peak covers the whole process life, setup included. Dividing by 1024 takes the value as
    // kilobytes, the Linux unit: 2097152 prints as 2048 MB.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("batch_bench %d files: wall %.3f s (%.3f s per file), peak RSS %.0f MB%s\n", count, wall, wall / count,
                double(usage.ru_maxrss) / 1024.0, finished && failures == 0 ? "" : " (NOT ALL WRITTEN)");
    // Exit code 0 needs both a successful completion and no failed file.
    return finished && failures == 0 ? 0 : 1;
}
