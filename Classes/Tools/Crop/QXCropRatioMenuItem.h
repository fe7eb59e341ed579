#pragma once

#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"

// A ratio entry as a row of its own: without a picture its text starts 26 points in, where
// pictured rows start their text.
class QXCropRatioMenuItem : public QXAppStyleMenuItem {
public:
    static constexpr double kTextLeadingWithoutImage = 26;

    QXCropRatioMenuItem(const QString& title, const QPixmap& image, Action action)
        : QXAppStyleMenuItem(title, image, std::move(action))
    { }

    double textFieldLeading() const { return m_textFieldLeading; }
    void viewWillAppear()
    {
        if (image().isNull())
            m_textFieldLeading = kTextLeadingWithoutImage;
    }

private:
    double m_textFieldLeading = 0;
};
