/*
 * Puts a strip with the operation button above the rows of the segment-mode panel and adds the
 * strip's height to the size the panel asks for.
 */
#include "Classes/Panels/Effects/Special/QXAdjustableGradientEffectViewController.h"

#include "Classes/Service/Settings/QXAdjustableGradientSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QXAdjustableGradientEffectViewController::QXAdjustableGradientEffectViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXSegmentModeEffectViewController::SettingsMaker QXAdjustableGradientEffectViewController::effectSettingsClass() const
{
    // Hands over the function itself, uncalled; the template argument fixes the settings type.
    return &settingsOf<QXAdjustableGradientSettings>;
}

QSizeF QXAdjustableGradientEffectViewController::preferredContentSize() const
{
    // Uses the same constant as the strip's fixed height: rows of 90 give 146.
    return { 0, rowsHeight() + kOperationStripHeight };
}

void QXAdjustableGradientEffectViewController::viewDidLoad()
{
    auto* strip = new QWidget(this);
    strip->setFixedHeight(int(kOperationStripHeight));
    auto* row = new QHBoxLayout(strip);
    // The 12 above and below leave the button 32 of the 56.
    row->setContentsMargins(16, 12, 16, 12);
    operationButton()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Edit Gradient"), QString()));
    row->addWidget(operationButton());
    row->addStretch();
    contentLayout()->insertWidget(0, strip);
}
