#pragma once

#include "Classes/Panels/Effects/Params/QXParamViewController.h"

#include <QFont>
#include <QPointer>

#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"

// A labelled slider over the parameter's visible range. Every move writes the parameter
// with inContinuousChange set just around setValue; a slider that drives a clipping
// overlay marks its drag in the document's overlay manager while it moves.
class QXContinuousParamViewController : public QXParamViewController {
public:
    explicit QXContinuousParamViewController(
        std::shared_ptr<QXIPParameter> parameter, QWidget* parent = nullptr);

    QXZevraneSliderView* sliderView() const { return m_sliderView.data(); }

    bool handleBlackPixels() const { return m_handleBlackPixels; }
    void setHandleBlackPixels(bool handle);
    bool handleWhitePixels() const { return m_handleWhitePixels; }
    void setHandleWhitePixels(bool handle);

    void setHighlightedCallback(std::function<void(bool)> callback) override;
    // Runs after every value the user moved the slider to was written (special panels mark
    // their preset "Custom" here; undo and presets do not come this way).
    void setUserChangeCallback(std::function<void(double)> callback) { m_userChange = std::move(callback); }

    // The shared font of every parameter slider.
    static QFont sliderFont();

    QSizeF preferredContentSize() const override;
    // Range, format, default and value taken from the parameter again.
    void configureSlider();

protected:
    void viewDidLoad() override;
    void parameterDidChange() override;
    void parameterValueDidChange(const QXNotification&) override;
    void parameterDisable(const QXNotification& notification) override;

private:
    void configureSliderValueBlocks();

    QPointer<QXZevraneSliderView> m_sliderView;
    bool m_handleBlackPixels = false;
    bool m_handleWhitePixels = false;
    std::function<void(double)> m_userChange;
};
