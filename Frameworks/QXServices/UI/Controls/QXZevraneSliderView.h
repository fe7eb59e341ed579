#pragma once

#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"

// The application's slider: its fonts, and a zero value shown as no number
// until the user first moves it (a fresh parameter reads as "not set").
class QXZevraneSliderView : public QXSSliderView {
public:
    explicit QXZevraneSliderView(QWidget* parent = nullptr);

    bool isChangedValue() const { return m_changed; }

protected:
    void sliderDidChangeValue(double value, State state) override;
    QString validateStringValue(const QString& text) const override;

private:
    bool m_changed = false;
};
