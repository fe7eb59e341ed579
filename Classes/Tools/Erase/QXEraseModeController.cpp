/*
 * Shows or removes the polygon overlay as the erase settings change, and turns each path it
 * reports into a change of the edited layer's mask. Mode and hand notifications, like a new
 * container, lead to validatePolygonView, which decides between showing and hiding. A path comes
 * back through polygonViewPoligonPath, is mapped to picture pixels by viewToImageTransform, and is
 * joined with the existing mask in a callback that may find the processor or layer gone.
 */
#include "Classes/Tools/Erase/QXEraseModeController.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

QXEraseModeController::~QXEraseModeController()
{
    // The observers go first, so that no settings change can call into an object being torn down.
    // The QPointer reads null if the view was already deleted elsewhere, which prevents a second
    // delete.
    m_observers.clear();
    if (m_polygonView)
        delete m_polygonView.data();
}

void QXEraseModeController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Dropped before the new model is stored, so the old document's settings stop driving the
    // overlay. A null model, or one without an app state, leaves no observers at all.
    m_observers.clear();
    m_mainModel = mainModel;
    const auto state = mainModel ? mainModel->appState() : nullptr;
    if (!state)
        return;
    const void* erase = &state->eraseSettings();
    m_observers.emplace_back(QXEraseSettings::kQXEraseSettingsModeDidChangeNotification, erase,
                             [this](const QXNotification&) { drawModeDidChange(); });
    m_observers.emplace_back(QXEraseSettings::kQXEraseSettingsHandModeDidChangeNotification, erase,
                             [this](const QXNotification&) { validatePolygonView(); });
}

void QXEraseModeController::setContainer(QWidget* container)
{
    m_container = container;
    validatePolygonView();
}

void QXEraseModeController::validatePolygonView()
{
    const auto state = m_mainModel ? m_mainModel->appState() : nullptr;
    // A missing model or state counts as hidden, so this can be called at any stage of setup.
    const bool shown = state && state->eraseSettings().drawMode() == QXEraseSettings::DrawPolygon
        && !state->eraseSettings().isHandMode();
    if (shown)
        showPolygonView();
    else
        hidePolygonView();
}

void QXEraseModeController::showPolygonView()
{
    // An overlay that exists is kept, so repeated calls do not stack views. The frame is set
    // before show, so the overlay does not first appear at a default place, and raise puts it
    // above its siblings.
    if (m_polygonView || !m_container)
        return;
    m_polygonView = new QXPolygonView(this, m_container);
    updatePolygonFrame();
    m_polygonView->show();
    m_polygonView->raise();
}

void QXEraseModeController::hidePolygonView()
{
    // Deleted at once and not through deleteLater, so m_polygonView is null on return and the next
    // showPolygonView makes a new view.
    if (m_polygonView && m_polygonView->parentWidget()) {
        m_polygonView->close();
        delete m_polygonView.data();
    }
}

void QXEraseModeController::hide()
{
    if (m_polygonView)
        m_polygonView->close();
}

QRectF QXEraseModeController::polygonFrameInContainer() const
{
    const auto state = m_mainModel ? m_mainModel->appState() : nullptr;
    if (!state || !m_container)
        return {};
    const QRectF rect = state->eraseSettings().polygonRect();
    // The canvas gives the rectangle in its image view's y-up points; the view lies in Qt's.
    auto* canvas = dynamic_cast<QXPreviewViewController*>(m_container.data());
    // For a container that is not the canvas the cast gives null, and the rectangle is read in the
    // container's own coordinates.
    const QWidget* from = canvas ? static_cast<QWidget*>(canvas->imageView()) : m_container.data();
    const QRectF yUp = qxoverlay::convertRect(rect, from, m_container);
    // Turns y-up into y-down: in a container 600 high, a rectangle at y 100 with height 200 gets
    // its top at 600 - 100 - 200 = 300.
    return { yUp.x(), m_container->height() - yUp.y() - yUp.height(), yUp.width(), yUp.height() };
}

void QXEraseModeController::updatePolygonFrame()
{
    // toAlignedRect rounds outwards, so a fractional edge is not cut off: x 10.4 with width 20.2
    // spans 10.4 to 30.6 and becomes 10 to 31.
    if (m_polygonView)
        m_polygonView->setGeometry(polygonFrameInContainer().toAlignedRect());
}

void QXEraseModeController::drawModeDidChange()
{
    // The overlay is brought up to date for every mode; only DrawErase goes on to prepare the mask
    // of the layer being edited.
    validatePolygonView();
    const auto state = m_mainModel ? m_mainModel->appState() : nullptr;
    if (!state || state->eraseSettings().drawMode() != QXEraseSettings::DrawErase)
        return;
    if (const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()))
        state->eraseSettings().prepareMaskOfLayer(working->editedLayer());
}

QTransform QXEraseModeController::viewToImageTransform(quint64 orientation, const QRectF& bounds,
                                                       const QRectF& visibleRegion, double canvasHeight)
{
    // Built as the steps are applied to a point, in this order; Qt maps row vectors, so each
    // later step multiplies on the right.
    const double mx = bounds.center().x(), my = bounds.center().y();
    QTransform t;
    const auto then = [&t](const QTransform& step) { t = t * step; };
    if (orientation >= 2 && orientation <= 8) {
        // The turn is made about the centre, moved to the origin first. A quarter turn swaps the
        // sides, so the centre goes back to (my, mx). For a 400 by 300 view and orientation 6, the
        // corner (0, 0) becomes (-200, -150), turns to (-150, 200) and lands on (0, 400), the
        // bottom left of a picture 300 wide and 400 high.
        then(QTransform::fromTranslate(-mx, -my));
        // Positive angles turn the x axis toward the y axis.
        const auto rotate = [](double degrees) { return QTransform().rotate(degrees); };
        // rotate(90) maps (x, y) to (-y, x). Mirroring x after it makes case 5 a plain swap, (y,
        // x), while mirroring y makes case 7 (-y, -x).
        switch (orientation) {
        case 2: then(QTransform::fromScale(-1, 1)); break;
        case 3: then(QTransform::fromScale(-1, -1)); break;
        case 4: then(QTransform::fromScale(1, -1)); break;
        case 5: then(rotate(90)); then(QTransform::fromScale(-1, 1)); break;
        case 6: then(rotate(-90)); break;
        case 7: then(rotate(90)); then(QTransform::fromScale(1, -1)); break;
        case 8: then(rotate(90)); break;
        }
        then(orientation <= 4 ? QTransform::fromTranslate(mx, my) : QTransform::fromTranslate(my, mx));
    }
    then(QTransform::fromTranslate(-bounds.x(), -bounds.y()));
    const bool turned = orientation > 4 && orientation <= 8;
    const double w = turned ? bounds.height() : bounds.width(), h = turned ? bounds.width() : bounds.height();
    // The sides are those after the turn. An empty view skips the scaling, which would otherwise
    // divide by zero.
    if (w > 0 && h > 0)
        then(QTransform::fromScale(visibleRegion.width() / w, visibleRegion.height() / h));
    // The region counts y from the bottom and mask rows count from the top, so its top row is
    // canvasHeight - y - height. With a 400 by 300 view, region (100, 50, 800, 600), canvas height
    // 1000 and no turn, the point (10, 20) scales by 2 to (20, 40) and shifts by (100, 350) to
    // (120, 390).
    then(QTransform::fromTranslate(visibleRegion.x(), canvasHeight - visibleRegion.y() - visibleRegion.height()));
    return t;
}

void QXEraseModeController::polygonViewPoligonPath(QXPolygonView& view, const QPainterPath& path)
{
    const auto state = m_mainModel ? m_mainModel->appState() : nullptr;
    const auto working = state ? std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()) : nullptr;
    const auto layer = working ? working->editedLayer() : nullptr;
    if (!layer)
        return;
    const QSizeF canvas = working->canvasSize();
    if (const auto crop = working->cropDescription(); crop && !crop->isIdentity()) {
        // The working picture is rendered already cropped; the bar keeps the polygon off then.
        QXLOG(QStringLiteral("Erase: a polygon on a processor that still carries a crop is not applied"));
        return;
    }
    QRectF region = state->eraseSettings().visibleRegion();
    // isNull holds when width and height are both zero; the view is then taken to show the whole
    // canvas.
    if (region.isNull())
        region = QRectF(QPointF(0, 0), canvas);
    const auto mask = layer->mask();
    mask->finishDrawing();
    // The view shows the working processor's picture turned by its own orientation.
    const QTransform toImage = viewToImageTransform(working->orientation(), view.rect(), region, canvas.height());
    const QPainterPath inImage = toImage.map(path);
    // Weak references keep the callback from prolonging the life of the processor or the layer. If
    // either has gone, it returns false and changes neither mask nor history.
    const std::weak_ptr<QXRavxProcessor> weakWorking = working;
    const std::weak_ptr<QXIPLayer> weakLayer = layer;
    mask->generatePolygon(inImage, canvas, state->eraseSettings().polygonRect(),
                          [weakWorking, weakLayer](std::shared_ptr<QXIPMask> polygon) {
                              const auto working = weakWorking.lock();
                              const auto layer = weakLayer.lock();
                              if (!working || !layer || !polygon)
                                  return false;
                              // The polygon adds to what is already selected. It becomes the whole
                              // mask only when there is no existing mask with a complete buffer,
                              // or when the union yields nothing.
                              std::shared_ptr<QXIPMask> result = polygon;
                              if (layer->hasMask())
                                  if (const auto existing = layer->getMask(); existing && existing->hasCompleteBuffer())
                                      if (const auto united = existing->unionMask(*polygon))
                                          result = united;
                              // Registered while the layer still has its old mask; applying first
                              // would change the layer before the history hears of the step.
                              if (const auto history = working->historyManager())
                                  history->registerHistoryWithActionName(
                                      QStringLiteral("%1: %2").arg(layer->name(),
                                                                   QXSLocalization::localizedStringForKey(kPolygonalMaskActionKey)));
                              layer->applyMask(result, {});
                              return true;
                          });
}
