#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

class QXGradientControlProtocol;
class QXIPMask;
class QXRadialGradientControlProtocol;

// The gradient (9) and radial (10) mask modes: a control dragged over the visible image whose
// reports become the edited layer's mask, in the stored orientation and without the crop. The
// two controls come and go the same way; only their geometry differs. Leaving for the vignette
// or the pipette keeps a drawn control hidden for the way back.
class QXMaskControlCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    ~QXMaskControlCanvasMode() override;

    void transitStart(quint64 mode) override;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void followRegion(quint64 mode) override;
    void layout() override;
    void reset() override;
    // The control's drag is the mask's change: the preview follows it live.
    bool refreshesDuringStroke() const override { return true; }
    bool followsEditedMask() const override { return true; }
    bool leavesWhenEditedLayerGoes() const override { return true; }

    // For `mode` 9 or 10: shows the control (made anew and waiting for a drag when none is kept).
    void enter(quint64 mode);
    // Leaving `mode`: the control goes, or only hides when the mode comes back next.
    void escape(quint64 mode);
    // The control of `mode` goes.
    void resetControl(quint64 mode);
    void layoutControl(quint64 mode);
    // Makes the control of `mode` with its callback.
    void configureControl(quint64 mode);

    void gradientControlDidChange(quint64 mode, bool lowRes, double tilt, double height, double x, double y);
    void radialControlDidChange(bool inverted, bool lowRes, double tilt, double innerRadius,
        double outerRadius, double aspectRatio, double x, double y);
    // The mask bars' Invert (the radial control's own, and the mask already inverted), the
    // gradient's add or subtract choice, and Reset (a fresh control waits for a new drawing).
    void radialToolDidInvert();
    void maskDidInvert();
    void maskChangeMode(bool subtract);
    void maskClear();

    QXGradientControlProtocol* gradientControl() const { return m_gradient.get(); }
    QXRadialGradientControlProtocol* radialControl() const { return m_radial.get(); }

private:
    // What a control's report starts from: its values in the stored orientation and, under a
    // turned crop, the crop to take them out of.
    struct Report {
        std::shared_ptr<QXMainModelProtocol> model;
        QXGradientValues values;
        bool cropped = false;
        double rotation = 0;
        QRectF crop;
        QSizeF canvas;
    };
    // The control stops waiting and the hint goes; nothing without a document and processor.
    template <class Control>
    std::optional<Report> beginReport(Control* control, double tilt, double x, double y);
    // The edited mask drawn, without a history step of its own.
    void drawIntoMask(const Report& report, bool lowRes, const std::function<void(QXLayerMask&)>& draw);
    // Runs `work` with the control of `mode` (9 or 10).
    template <class Work> void withControl(quint64 mode, Work&& work);
    template <class Control>
    void enterWith(std::shared_ptr<Control>& control, quint64 mode, const QString& hintKey);
    template <class Control> void escapeWith(std::shared_ptr<Control>& control);
    template <class Control> static void resetWith(std::shared_ptr<Control>& control);
    template <class Control> void layoutWith(const std::shared_ptr<Control>& control) const;

    std::shared_ptr<QXGradientControlProtocol> m_gradient;
    std::shared_ptr<QXRadialGradientControlProtocol> m_radial;
    std::shared_ptr<QXIPMask> m_currentMask;
};
