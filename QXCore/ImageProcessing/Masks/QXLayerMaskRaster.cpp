#include "QXCore/ImageProcessing/ComputeUnits/MaskComputeUnit.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUUID.h"
#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "ravx/core/ImageCompressorProxy.h"
#include "ravx/core/UncompressedRaster.h"
#include "ravx/core/AtomicFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

// Saved rasters, raster loads and log replays. Raster names come back from state files,
// which may come from a package made elsewhere: they are taken only as bare generated names
// of files directly inside the history's resources folder, and a file is decoded completely
// (its sizes checked before anything is allocated) before the mask changes at all.

namespace {

// No raster file is larger than the older raw form of the largest raster the engine reads.
constexpr qint64 kMaxRasterFileBytes = 8 + 4 * qint64(ravx::ImageCompressorProxy::kMaxPixels);

QString fileStem(const QString& name)
{
    return name.section(QLatin1Char('.'), 0, 0);
}
QString fileExtension(const QString& name)
{
    return name.section(QLatin1Char('.'), 1);
}

} // namespace

bool QXLayerMask::isValidRasterName(const QString& name)
{
    static const QRegularExpression extension(QStringLiteral("\\A[A-Za-z0-9]{1,32}\\z"));
    return qxfile::isPlainFileName(name) && name.count(QLatin1Char('.')) == 1
        && qxIsCanonicalUUID(fileStem(name)) && extension.match(fileExtension(name)).hasMatch();
}

QString QXLayerMask::resourcesPath() const
{
    const auto p = parent();
    const auto history = p ? p->historyManager() : nullptr;
    return history ? history->resourcesPath() : QString();
}

bool QXLayerMask::writeRaster(const ravx::MaskImage& raster, const QString& path)
{
    const std::vector<uint8_t> bytes = ravx::ImageCompressorProxy::compressMask(raster);
    if (bytes.empty()) {
        QXLOG(QStringLiteral("maskImageCompressed.size(): %1").arg(bytes.size()));
        return false;
    }
    if (!ravx::writeFileAtomically(QFile::encodeName(path).toStdString(), bytes)) {
        QXLOG(QStringLiteral("![%1 bytes writeToFile:%2 atomically:YES]").arg(bytes.size()).arg(path));
        return false;
    }
    return true;
}

std::shared_ptr<ravx::MaskImage> QXLayerMask::readRaster(
    const QString& path, const QString& name, QXError* error) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return nullptr;
    const auto refuse = [&](ErrorCode code, const QString& text) {
        QXError::assign(error, QXError(kErrorDomain, code, text));
        return nullptr;
    };
    if (QXClearHistoryHelper::resourceNameForPath(path, resourcesPath()) != name || !info.isFile())
        return refuse(
            ErrorInvalidRasterName, QStringLiteral("The mask raster is not in the history folder."));
    if (info.size() < 8 || info.size() > kMaxRasterFileBytes)
        return refuse(ErrorUnreadableRaster, QStringLiteral("The mask raster file has an impossible size."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(ErrorUnreadableRaster, QStringLiteral("The mask raster file cannot be read."));
    const QByteArray data = file.readAll();
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    std::shared_ptr<ravx::MaskImage> raster = fileExtension(name) == kRasterExtension
        ? ravx::ImageCompressorProxy::uncompressMask(bytes, size_t(data.size()))
        : ravx::UncompressedRaster::readMask(bytes, size_t(data.size()));
    if (!raster || raster->isEmpty())
        return refuse(ErrorUnreadableRaster, QStringLiteral("The mask raster file is damaged."));
    return raster;
}

bool QXLayerMask::saveMaskForce(bool force, const std::optional<QString>& uuid, bool ignoreHistoryMaskName)
{
    Q_UNUSED(force) // every write is whole before anything reads it, see below
    const auto p = parent();
    const auto history = p ? p->historyManager() : nullptr;
    if (!history)
        return false;
    if (brushController())
        return false; // being edited: its state is the raster name plus the log
    if (!m_historyMaskName.isEmpty() && !ignoreHistoryMaskName)
        return false;

    std::shared_ptr<ravx::MaskImage> copy;
    enqueueAndWait([&copy](QXLayerMask& mask) {
        const auto owner = mask.parent();
        const auto layer = owner ? owner->cppLayer() : nullptr;
        if (const auto raster = layer ? layer->mask() : nullptr)
            copy = std::make_shared<ravx::MaskImage>(*raster);
    });
    if (!copy)
        return false;

    const QString name = (uuid ? *uuid : qxNewUUIDString()) + QLatin1Char('.') + kRasterExtension;
    const QString resources = resourcesPath();
    if (!isValidRasterName(name) || resources.isEmpty())
        return false;
    // A state captured now names the raster at once: the history makes its file (a 24 MP
    // selection is a few hundred ms of compression) off the user's wait where it writes in the
    // background, and whatever reads the file waits for it.
    if (!history->writeResourceFile(name, [copy](const QString& path) { return writeRaster(*copy, path); }))
        return false;
    m_historyBrushStack.clear();
    m_historyMaskName = name;
    m_historyMaskPtr = std::move(copy);
    return true;
}

bool QXLayerMask::setHistoryMaskName(const QString& name, QXError* error)
{
    if (name == m_historyMaskName)
        return true;
    const auto p = parent();
    const QString resources = resourcesPath();
    // The raster read below, or the one replaced, may still be on its way.
    if (const auto history = p ? p->historyManager() : nullptr)
        history->finishResourceWrites();

    // Everything that can refuse happens before the mask changes.
    std::shared_ptr<ravx::MaskImage> raster;
    if (!name.isEmpty()) {
        if (!isValidRasterName(name)) {
            QXError::assign(error,
                QXError(kErrorDomain, ErrorInvalidRasterName,
                    QStringLiteral("The mask raster name is not valid.")));
            return false;
        }
        announceLengthyChange();
        if (!resources.isEmpty()) {
            QXError readError;
            raster = readRaster(resources + QLatin1Char('/') + name, name, &readError);
            if (readError.isError()) {
                QXError::assign(error, readError);
                return false;
            }
        }
    }

    endStrokeIfNeeded();
    m_historyBrushStack.clear();

    // The raster being replaced went missing: write it again, from the decoded raster that
    // the name stands for (the live engine mask also holds strokes its states replay).
    if (!m_historyMaskName.isEmpty() && !resources.isEmpty() && isValidRasterName(m_historyMaskName)) {
        const QString oldPath = resources + QLatin1Char('/') + m_historyMaskName;
        if (!QFileInfo::exists(oldPath) && m_historyMaskPtr)
            writeRaster(*m_historyMaskPtr, oldPath);
    }
    m_historyMaskName = name;

    if (raster) {
        const ravx::_Size<int> canvas = p ? p->canvasSize() : ravx::SizeZero;
        if (!canvas.isEmpty() && raster->size() != canvas) {
            ravx::MaskComputeUnit unit(raster);
            ravx::ImageTransformSettings settings;
            settings.canvasSize = raster->size();
            settings.roi = { 0.0f, 0.0f, float(raster->width()), float(raster->height()) };
            settings.outputSize = canvas;
            unit.setTransform(settings);
            raster = unit.workingImage();
        }
    }
    if (raster) {
        m_historyMaskPtr = raster;
        finishDrawing();
        enqueue([raster](QXLayerMask& mask) {
            const auto owner = mask.parent();
            // Shared: the engine copies a raster someone else holds before painting it.
            if (const auto layer = owner ? owner->cppLayer() : nullptr)
                layer->setMask(raster);
        });
        updateMask();
        return true;
    }

    m_historyMaskPtr.reset();
    if (p)
        p->childDidChangeState(
            this, { { kQXLayerMaskDidChangeNotification, true }, { kQXLayerMaskDeleted, true } });
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXLayerMaskDidChangeNotification, this);
    m_historyMaskName.clear();
    if (brushController())
        setBrushController(nullptr);
    enqueueAndWait([](QXLayerMask& mask) {
        const auto owner = mask.parent();
        if (const auto layer = owner ? owner->cppLayer() : nullptr)
            layer->removeMask();
    });
    updateMaskDeleted(true);
    return true;
}

void QXLayerMask::announceLengthyChange()
{
    if (const auto p = parent())
        p->childWillChangeState(this,
            { { kQXChangeTypeStateInfoKey, kQXLayerDidChangeStateNotification },
                { kQXLayerDidChangeStateNeedProgress, true } });
}

void QXLayerMask::setHistoryBrushStack(const std::optional<QVariantList>& stack)
{
    const QVariantList given = stack.value_or(QVariantList());
    if (given.isEmpty() && m_historyBrushStack.isEmpty())
        return;
    const auto p = parent();

    if (given != m_historyBrushStack) {
        m_paintingStarted = false;
        endStrokeIfNeeded();

        // The base the log paints on: the saved raster; without one, an empty mask for a log
        // (it was painted on one: an empty mask hides its layer, so it is not the same as none),
        // and no mask for no log.
        const std::shared_ptr<const ravx::MaskImage> base
            = m_historyMaskName.isEmpty() ? nullptr : m_historyMaskPtr;
        const ravx::_Size<int> emptyMaskSize = !given.isEmpty() && p ? p->canvasSize() : ravx::SizeZero;
        enqueue([base, emptyMaskSize](QXLayerMask& mask) {
            const auto owner = mask.parent();
            const auto layer = owner ? owner->cppLayer() : nullptr;
            if (!layer)
                return;
            if (base)
                layer->setMask(
                    std::const_pointer_cast<ravx::MaskImage>(base)); // copied by the engine on write
            else if (!emptyMaskSize.isEmpty())
                layer->createMaskWithSize(emptyMaskSize, 0.0f);
            else
                layer->removeMask();
        });
        if (brushController()) {
            setBrushController(nullptr);
            createBrushController();
        }

        if (!given.isEmpty()) {
            if (given.size() > kReplayProgressThreshold)
                announceLengthyChange();
            createBrushController();
            m_replaying = true;
            QVariantList pending;
            const auto flush = [&] {
                if (!pending.isEmpty())
                    processStrokePoints(std::exchange(pending, {}), false);
            };
            for (const QVariant& value : given) {
                const QVariantMap entry = value.toMap();
                const QString id = entry.value(kIDKey).toString();
                if (id == kBrushAtPointID) {
                    pending.append(entry);
                    continue;
                }
                flush();
                if (id == kBeginStrokeID) {
                    if (entry.contains(kBrushModeKey))
                        setBrushMode(entry.value(kBrushModeKey).toULongLong());
                    else
                        setEraseMode(entry.value(kEraseModeKey).toBool());
                    beginStroke();
                } else if (id == kEndStrokeID) {
                    endStroke();
                } else if (id == kClearMaskID) {
                    clearMaskWithNextDelete(false);
                } else if (id == kFillMaskID) {
                    fillMask();
                } else if (id == kInvertMaskID) {
                    invertMask();
                } else if (id != kEraseModeID && id != kBrushModeID) {
                    applyGradienFromDict(entry);
                }
            }
            flush();
            m_replaying = false;
        }
        m_historyBrushStack = given;
    }

    if (m_gradientStroke && m_gradientDict)
        applyGradienFromDict(*m_gradientDict);

    if (p) {
        if (m_historyBrushStack.isEmpty() && m_historyMaskName.isEmpty() && !m_gradientDict) {
            finishDrawing();
            p->childDidChangeState(
                this, { { kQXLayerMaskDidChangeNotification, true }, { kQXLayerMaskDeleted, true } });
        } else {
            p->childDidChangeState(this, { { kQXLayerMaskDidChangeNotification, true } });
        }
    }
    QXNotificationCenter::defaultCenter().post(kQXLayerMaskDidChangeNotification, this);
}
