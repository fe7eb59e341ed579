#pragma once

#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSliderValues.h"
#include "Frameworks/QXServices/UI/Controls/Formatters/QXSIntegerFormatter.h"
#include "Frameworks/QXServices/UI/Controls/QXSView.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"

#include <QCursor>
#include <QLabel>
#include <QPointer>

#include <optional>

// A menu row holding a titled slider (brush size, softness, opacity, density,
// feather). The row's cover (`disablingView`) shows while the item is disabled.
class QXMenuItemSlider : public QXAppStyleMenuItem {
public:
    QXMenuItemSlider();

    QString sliderTitle;
    double sliderValue = 0;
    quint64 sliderType = 0;
    QXSliderValues sliderParam { 0, 100, 0 };
    std::function<void()> updateValueBlock;
    // Answers the cursor to show while sliding, or nothing to keep the current one.
    std::function<std::optional<QCursor>(double)> didChangeBlock;

    std::shared_ptr<QXFormatter> numberFormatter() const { return m_formatter; }
    void setNumberFormatter(std::shared_ptr<QXFormatter> formatter);

    QWidget* createView(QWidget* parent) override;
    void validateStateMenu() override;

    QWidget* contentView() const { return m_content; }
    QXSView* disablingView() const { return m_disablingView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QXZevraneSliderView* slider() const { return m_slider; }

private:
    void viewDidLoad();

    std::shared_ptr<QXFormatter> m_formatter;
    QPointer<QWidget> m_content;
    QPointer<QXSView> m_disablingView;
    QPointer<QLabel> m_titleLabel;
    QPointer<QXZevraneSliderView> m_slider;
};
