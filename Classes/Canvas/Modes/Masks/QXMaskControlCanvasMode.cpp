/*
 * Puts a draggable gradient or radial control over the image and turns its reports into the edited
 * layer's mask. Entering makes the control, or shows one that was kept, and a begin-draw hint
 * stays up until the first report. Reports leave the control through the canvas; the two DidChange
 * methods convert them with beginReport, undo the crop and draw through drawIntoMask. Whether the
 * hint is hidden serves as the shared sign that something has been drawn: it decides if a control
 * survives leaving and if a changed choice is redrawn at once.
 */
#include "Classes/Canvas/Modes/Masks/QXMaskControlCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kPi = 3.141592653589793;

// A point relative to the cropped image (turned by `rotation` inside `crop`) as a fraction of
// the whole canvas.
void uncropPoint(QXGradientValues& values, double rotation, const QRectF& crop, const QSizeF& canvas)
{
    // The offset is taken from the crop's centre, turned, then moved to that centre on the canvas.
    // With a 200 by 100 crop at (100, 50) on a 400 by 200 canvas and a quarter turn, the point (1,
    // 0.5) is offset (100, 0), turns to (0, 100) and gives (0.5, 1). The canvas must not have a
    // zero side.
    const double X = values.x * crop.width() - crop.width() / 2,
                 Y = values.y * crop.height() - crop.height() / 2;
    const double c = std::cos(rotation), s = std::sin(rotation);
    values.x = (crop.x() + crop.width() / 2 + c * X - s * Y) / canvas.width();
    values.y = (crop.y() + crop.height() / 2 + s * X + c * Y) / canvas.height();
}

template <class Protocol> std::shared_ptr<Protocol> makeControl()
{
    return QXInjectorService::shared().makeInstanceByProtocol<Protocol>();
}

} // namespace

QXMaskControlCanvasMode::~QXMaskControlCanvasMode() = default;

void QXMaskControlCanvasMode::transitStart(quint64 mode)
{
    // Done at the transit's first step; escapeWith reads toMode to choose between hiding and
    // dropping.
    escape(mode);
}

void QXMaskControlCanvasMode::preEnter(quint64 mode, std::unique_ptr<QXTransitHold>)
{
    enter(mode);
}

void QXMaskControlCanvasMode::followRegion(quint64 mode)
{
    layoutControl(mode);
}

void QXMaskControlCanvasMode::layout()
{
    // A hidden control is placed too, because enterWith shows a kept one without laying it out
    // again.
    layoutWith(m_gradient);
    layoutWith(m_radial);
}

void QXMaskControlCanvasMode::reset()
{
    m_currentMask.reset();
}

// ---- the two controls' common road

template <class Control>
void QXMaskControlCanvasMode::enterWith(
    std::shared_ptr<Control>& control, quint64 mode, const QString& hintKey)
{
    if (!document())
        return;
    // Zoom and view mode are set before the check for a kept control, so they apply on a return as
    // well.
    forceZoomFit();
    imageView()->setMode(QXImageViewModeControl);
    if (control) {
        control->view()->show();
        return;
    }
    const auto processor = canvas().workingProcessor();
    if (!processor)
        return;
    // The layer is picked before finishDrawing and set again after it, so the choice holds
    // whatever ending the earlier drawing does to the edited layer.
    const auto layer = processor->editedLayer() ? processor->editedLayer() : processor->activeIPLayer();
    processor->finishDrawing();
    processor->setEditedLayer(layer);
    showBeginDrawHint(hintKey);
    m_currentMask = layer ? layer->getMask() : nullptr;
    // `control` refers to m_gradient or m_radial, the very member configureControl fills, so it
    // can be tested right after.
    configureControl(mode);
    if (!control)
        return; // no such control in this build
    // The parent comes first: Qt hides a widget when its parent changes, and layoutWith skips a
    // control that has no parent.
    control->view()->setParent(canvasWidget());
    control->view()->show();
    layoutControl(mode);
    control->setWaitForBeginning(true);
    control->reset();
    // The newly parented control lies on top of its siblings, so the hint has to be raised over
    // it.
    canvas().beginDrawController()->raise();
}

template <class Control> void QXMaskControlCanvasMode::escapeWith(std::shared_ptr<Control>& control)
{
    if (!control)
        return;
    const quint64 to = toMode();
    // With a drawn gradient, going to the pipette hides the control, while going to the radial
    // mode drops it. A control still waiting for its first drag is dropped in either case.
    if ((to == QXModeVingette || to == QXModePipette) && beginDrawHintHidden()) {
        control->view()->hide(); // shown again on return
        return;
    }
    resetWith(control);
}

template <class Control> void QXMaskControlCanvasMode::resetWith(std::shared_ptr<Control>& control)
{
    if (!control)
        return;
    // Hidden before release, so the view leaves the screen even if something else still shares the
    // control.
    control->view()->hide();
    control.reset();
}

template <class Control>
void QXMaskControlCanvasMode::layoutWith(const std::shared_ptr<Control>& control) const
{
    if (control && control->view()->parentWidget())
        control->view()->setGeometry(centredControlFrame());
}

void QXMaskControlCanvasMode::enter(quint64 mode)
{
    // Modes other than these two fall through and do nothing, as in withControl.
    if (mode == QXModeGradient)
        enterWith(m_gradient, mode, QXBeginDrawViewController::kGradientMessageKey);
    else if (mode == QXModeRadial)
        enterWith(m_radial, mode, QXBeginDrawViewController::kRadialMessageKey);
}

template <class Work> void QXMaskControlCanvasMode::withControl(quint64 mode, Work&& work)
{
    if (mode == QXModeGradient)
        work(m_gradient);
    else if (mode == QXModeRadial)
        work(m_radial);
}

void QXMaskControlCanvasMode::escape(quint64 mode)
{
    withControl(mode, [this](auto& control) { escapeWith(control); });
}

void QXMaskControlCanvasMode::resetControl(quint64 mode)
{
    withControl(mode, [](auto& control) { resetWith(control); });
}

void QXMaskControlCanvasMode::layoutControl(quint64 mode)
{
    withControl(mode, [this](auto& control) { layoutWith(control); });
}

// ---- each control's own geometry

void QXMaskControlCanvasMode::configureControl(quint64 mode)
{
    if (mode == QXModeGradient) {
        m_gradient = makeControl<QXGradientControlProtocol>();
        if (!m_gradient)
            return;
        // A placeholder size; enterWith lays the control out over the visible image once it has a
        // parent.
        m_gradient->view()->setGeometry(0, 0, 100, 100);
        m_gradient->setDeltaAngleForShowing(kPi);
        m_gradient->setInvertAngleTitle(true);
        // Through the canvas's door, which is gone with the canvas.
        m_gradient->setCallback(whileAlive(&canvas(), [](QXPreviewViewController* self, quint64 subtract, bool lowRes,
                                                           double tilt, double height, double x, double y) {
            self->gradientControlDidChange(subtract, lowRes, tilt, height, x, y);
        }));
    } else if (mode == QXModeRadial) {
        m_radial = makeControl<QXRadialGradientControlProtocol>();
        if (!m_radial)
            return;
        m_radial->view()->setGeometry(0, 0, 100, 100);
        m_radial->setCallback(
            whileAlive(&canvas(), [](QXPreviewViewController* self, bool inverted, quint64, bool lowRes, double tilt,
                                      double inner, double outer, double aspect, double x, double y) {
                // The callback's unnamed third value is not passed on.
                self->radialControlDidChange(inverted, lowRes, tilt, inner, outer, aspect, x, y);
            }));
    }
}

template <class Control>
std::optional<QXMaskControlCanvasMode::Report> QXMaskControlCanvasMode::beginReport(
    Control* control, double tilt, double x, double y)
{
    // These two steps run before the checks below, so the first report ends the waiting even when
    // nothing can be drawn.
    if (control)
        control->setWaitForBeginning(false);
    hideBeginDrawHint();
    Report report;
    report.model = document();
    const auto processor = report.model ? report.model->imageProcessor() : nullptr;
    const auto working = canvas().workingProcessor();
    if (!processor || !working)
        return std::nullopt;
    // The orientation comes from the document's processor, but the crop and canvas size come from
    // the canvas's working processor, so both must exist.
    report.values = ConvertGradientValues(processor->orientation(), { tilt, x, y });
    // Without a crop, or with an identity one, `cropped` stays false and the values are used as
    // converted.
    if (const auto crop = working->cropDescription(); crop && !crop->isIdentity()) {
        report.cropped = true;
        report.rotation = crop->rotation();
        report.crop = crop->cropRect();
        report.canvas = working->canvasSize();
    }
    return report;
}

void QXMaskControlCanvasMode::drawIntoMask(
    const Report& report, bool lowRes, const std::function<void(QXLayerMask&)>& draw)
{
    // A low-resolution report marks the stroke as running and a full one ends it. This is set
    // before the mask check, so a missing mask cannot leave the stroke open.
    canvas().setStrokeInProgress(lowRes);
    const auto mask = editedMask();
    if (!mask)
        return;
    // The model is non-null here, since beginReport gives no report without one. The block holds
    // references to locals and must run before this method returns.
    report.model->runBlockWithoutHistoryRegistration([&] { draw(*mask); });
}

void QXMaskControlCanvasMode::gradientControlDidChange(
    quint64 mode, bool lowRes, double tilt, double height, double x, double y)
{
    auto report = beginReport(m_gradient.get(), tilt, x, y);
    if (!report)
        return;
    QXGradientValues& values = report->values;
    double blend = height;
    if (report->cropped) {
        values.angle -= report->rotation;
        uncropPoint(values, report->rotation, report->crop, report->canvas);
        // The blend is a fraction of the height: 0.5 of a crop 100 high on a canvas 200 high
        // becomes 0.25.
        blend = blend * report->crop.height() / report->canvas.height();
    }
    drawIntoMask(*report, lowRes, [&](QXLayerMask& mask) {
        mask.generateGradientWithBlend(blend, { values.x, values.y }, values.angle, lowRes, mode == 1);
    });
}

void QXMaskControlCanvasMode::radialControlDidChange(
    bool inverted, bool lowRes, double tilt, double inner, double outer, double aspect, double x, double y)
{
    auto report = beginReport(m_radial.get(), tilt, x, y);
    if (!report)
        return;
    QXGradientValues& values = report->values;
    if (report->cropped) {
        // The radial control turns the other way from the gradient's.
        values.angle += report->rotation;
        uncropPoint(values, report->rotation, report->crop, report->canvas);
        const QRectF& c = report->crop;
        // Radii scale by the shorter sides: a 200 by 100 crop on a 400 by 400 canvas gives 0.25,
        // so a radius of 0.4 becomes 0.1. The aspect is a ratio and stays as it is.
        const double scale
            = std::min(c.width(), c.height()) / std::min(report->canvas.width(), report->canvas.height());
        inner *= scale;
        outer *= scale;
    }
    drawIntoMask(*report, lowRes, [&](QXLayerMask& mask) {
        mask.generateRadialGradientWithPoint(
            { values.x, values.y }, values.angle, inner, outer, aspect, inverted, lowRes);
    });
}

// ---- the mask bars

void QXMaskControlCanvasMode::radialToolDidInvert()
{
    // Does nothing in another mode or before the radial control exists.
    if (currentMode() == QXModeRadial && m_radial)
        m_radial->setInverted(!m_radial->inverted());
}

void QXMaskControlCanvasMode::maskDidInvert()
{
    // The mask is inverted already: the control only turns over to match it.
    if (currentMode() == QXModeGradient && m_gradient)
        m_gradient->invert();
    else if (currentMode() == QXModeRadial && m_radial)
        m_radial->setInverted(!m_radial->inverted(), true);
}

void QXMaskControlCanvasMode::maskChangeMode(bool subtract)
{
    if (currentMode() != QXModeGradient || !m_gradient)
        return;
    // Set before the callback is sent, so the redraw carries the new choice. While the hint is
    // still up, the choice just waits in the control for the first drag.
    m_gradient->setGradientMode(subtract);
    // A drawn gradient is drawn again with the new choice.
    if (beginDrawHintHidden())
        m_gradient->sendCallback();
}

void QXMaskControlCanvasMode::maskClear()
{
    // The mask went back to before the drawing: a fresh control waits for a new one.
    const quint64 mode = currentMode();
    if (mode != QXModeGradient && mode != QXModeRadial)
        return;
    // The old control has to go first: enterWith merely shows an existing one, and would neither
    // bring the hint back nor wait for a new drag.
    resetControl(mode);
    enter(mode);
}
