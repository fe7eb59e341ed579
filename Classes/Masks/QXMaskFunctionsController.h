#pragma once

#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <QPointer>

#include <functional>

class QXAbstractButton;
class QXIPLayer;
class QXLayerMask;
class QXMainModelProtocol;
class QXZevraneSliderView;

// Mask functions for the layer whose mask is edited: invert, fill, copy, paste (through the
// document's own mask pasteboard, so another document's Paste stays off), and the feather
// and density sliders. The host gives the panel its document before the view loads.
class QXMaskFunctionsController : public QXViewController {
public:
    explicit QXMaskFunctionsController(QWidget* parent = nullptr);
    ~QXMaskFunctionsController() override;

    void loadViewIfNeeded();

    QXAbstractButton* btnInvert() const { return m_btnInvert; }
    QXAbstractButton* btnFill() const { return m_btnFill; }
    QXAbstractButton* btnCopy() const { return m_btnCopy; }
    QXAbstractButton* btnPaste() const { return m_btnPaste; }
    QXZevraneSliderView* sliderViewFeather() const { return m_sliderViewFeather; }
    QXZevraneSliderView* sliderViewDensity() const { return m_sliderViewDensity; }

    void btnInvertPressed();
    void btnFillPressed();
    void btnCopyPressed();
    void btnPastePressed();
    // Disables the button, runs the action (nothing without an edited mask), enables it again.
    void btnPressed(QXAbstractButton* button, const std::function<void()>& action);
    void validateBtnPaste();
    void configureSliders();
    void configureSliderView(QXZevraneSliderView* slider, double value, std::function<void(double)> didChange);

    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QXMainModelProtocol* document() const;
    std::shared_ptr<QXIPLayer> editedLayer() const;
    std::shared_ptr<QXLayerMask> editedMask() const;

    bool m_viewLoaded = false;
    QXAbstractButton* m_btnInvert = nullptr;
    QXAbstractButton* m_btnFill = nullptr;
    QXAbstractButton* m_btnCopy = nullptr;
    QXAbstractButton* m_btnPaste = nullptr;
    QXZevraneSliderView* m_sliderViewFeather = nullptr;
    QXZevraneSliderView* m_sliderViewDensity = nullptr;
};
