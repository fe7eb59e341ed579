#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverLayout.h"

#include <QCursor>
#include <QPointer>

#include <functional>
#include <optional>

class QXSuperPopoverController;

// The content of the small popover with one slider that option bars open for
// a value (brush size, softness, opacity, angle ...). The arrow meets the
// anchor at the slider's knob.
class QXSingleSliderPopoverController : public QXBundleViewController, public QXSuperPopoverLayoutDataSource {
public:
    static constexpr double kDefaultWidth = 127;

    explicit QXSingleSliderPopoverController(QWidget* parent = nullptr);

    std::optional<double> minValue, maxValue, defaultValue, fillFromValue, initialValue;
    std::function<void(double)> valueDidChangeBlock;
    std::function<void(double)> valueDidEndChangingBlock;
    double width = 0;

    // Applies the settings above to the slider (the loaded view's set-up).
    void viewDidLoad();

    QXZevraneSliderView* sliderView() const { return m_slider; }
    QXSuperPopoverController* superPopoverController() const;
    void updateSliderValue(double value);
    void closePopover();

    // The pointer while dragging follows the block's answer (the brush at its new size).
    // Call after the view has loaded: it replaces the change block viewDidLoad set.
    void setCursorUpdateBlock(std::function<std::optional<QCursor>()> block);
    void updateSliderSlidingCursor();

    QRectF selectedItemRectForSuperPopover(QXSuperPopoverController* popover) override;
    QSize sizeHint() const override;

private:
    QXZevraneSliderView* m_slider;
    std::function<std::optional<QCursor>()> m_cursorUpdateBlock;
};
