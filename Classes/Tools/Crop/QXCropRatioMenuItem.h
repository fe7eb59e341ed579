#pragma once

#include "Frameworks/QXServices/UI/Common/QXASuperMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"

// A ratio entry as a row of its own: without a picture its text starts 26 points in, where
// pictured rows start their text.
class QXCropRatioMenuItem : public QXASuperMenuItem {
public:
    static constexpr double kTextLeadingWithoutImage = 26;

    QXCropRatioMenuItem(const QString& title, const QPixmap& image, Action action)
        : QXASuperMenuItem(title, image, std::move(action))
    {
        setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
    }

    double textFieldLeading() const { return m_textFieldLeading; }
    void viewWillAppear()
    {
        if (image().isNull())
            m_textFieldLeading = kTextLeadingWithoutImage;
    }

private:
    double m_textFieldLeading = 0;
};
