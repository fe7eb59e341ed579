/*
 * Passes the debug window's reads and edits on to the settings object of one document. Each call
 * first asks debugModel() whether the owner still lives, and does nothing or returns a neutral
 * value when it does not. Apart from the low-resolution flag, edits leave the reload to the
 * observer callbacks declared in the header.
 */
#include "Classes/Document/Periphery/Debug/QXZevDebugViewModel.h"

#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

bool QXLcpModel::lcpAvailable() const
{
    // A missing processor and missing image information both end up as an empty optional, so
    // either one reads as "no lens profile".
    const auto exif = m_processor ? m_processor->exifInfo() : std::nullopt;
    return exif && exif->lcpAvailable();
}

QXZevDebugViewModel::QXZevDebugViewModel(std::weak_ptr<void> owner, QXZevDebugModel* debugModel)
    : m_owner(std::move(owner)), m_debugModel(debugModel)
{
    // The owner is held weakly, so observing the settings does not keep the document's app state
    // alive.
    if (m_debugModel)
        m_debugModel->addObserver(this);
}

// Declares a local named model, or leaves the method when the owner is gone. With an empty
// argument the last line becomes a plain return for void methods; with 0.0 it becomes "return
// 0.0;". It expands to several statements, so it must stand directly in a method body and only
// once there.
#define QX_DEBUG_MODEL_OR(fallback)                                                                                  \
    QXZevDebugModel* model = debugModel();                                                                           \
    if (!model)                                                                                                      \
        return fallback;

void QXZevDebugViewModel::changeLowResEnabledFlag()
{
    QX_DEBUG_MODEL_OR()
    model->setEnableLowRes(!model->enableLowRes());
    // The model tells no view of this flag, so the window reloads here.
    notifyAboutChanges();
}
// The new value is the inverse of what the model holds, not the state of a check box, so two calls
// cancel out.
void QXZevDebugViewModel::changeShowDevelopFilters() { QX_DEBUG_MODEL_OR() model->setShowDevelopFilters(!model->showDevelopFilters()); }
void QXZevDebugViewModel::changeShowFpsFlag() { QX_DEBUG_MODEL_OR() model->setShowFPS(!model->showFPS()); }
void QXZevDebugViewModel::changeFastRawOpeningFlag() { QX_DEBUG_MODEL_OR() model->setFastRAWOpeningEnabled(!model->fastRAWOpeningEnabled()); }
void QXZevDebugViewModel::setLowResRetinaScale(double scale) { QX_DEBUG_MODEL_OR() model->setLowresRetinaScale(scale); }
void QXZevDebugViewModel::setLowResNonRetinaScale(double scale) { QX_DEBUG_MODEL_OR() model->setLowresNonRetinaScale(scale); }
void QXZevDebugViewModel::setMinSideLength(double length) { QX_DEBUG_MODEL_OR() model->setMinSideLength(length); }
void QXZevDebugViewModel::setMaxSideLength(double length) { QX_DEBUG_MODEL_OR() model->setMaxSideLength(length); }
void QXZevDebugViewModel::resetToDefaults() { QX_DEBUG_MODEL_OR() model->resetToDefault(); }

bool QXZevDebugViewModel::isLowResEnabled() const { QX_DEBUG_MODEL_OR(false) return model->enableLowRes(); }
bool QXZevDebugViewModel::isDevelopFiltersShown() const { QX_DEBUG_MODEL_OR(false) return model->showDevelopFilters(); }
bool QXZevDebugViewModel::isShowFPS() const { QX_DEBUG_MODEL_OR(false) return model->showFPS(); }
bool QXZevDebugViewModel::fastRAWEnabled() const { QX_DEBUG_MODEL_OR(false) return model->fastRAWOpeningEnabled(); }
// After the owner has gone these return 0.0, which a caller cannot tell from a stored zero; test
// debugModel() where that matters.
double QXZevDebugViewModel::lowResRetinaScale() const { QX_DEBUG_MODEL_OR(0.0) return model->lowresRetinaScale(); }
double QXZevDebugViewModel::lowResNonRetinaScale() const { QX_DEBUG_MODEL_OR(0.0) return model->lowresNonRetinaScale(); }
double QXZevDebugViewModel::minSideLength() const { QX_DEBUG_MODEL_OR(0.0) return model->minSideLength(); }
double QXZevDebugViewModel::maxSideLength() const { QX_DEBUG_MODEL_OR(0.0) return model->maxSideLength(); }
