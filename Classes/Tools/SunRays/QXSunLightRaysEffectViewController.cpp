/*
 * Puts a strip with the operation button on top of the panel that the base class builds, and tells
 * that base which settings type to edit.
 */
#include "Classes/Tools/SunRays/QXSunLightRaysEffectViewController.h"

#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QXSunLightRaysEffectViewController::QXSunLightRaysEffectViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXSegmentModeEffectViewController::SettingsMaker QXSunLightRaysEffectViewController::effectSettingsClass() const
{
    return &settingsOf<QXSunLightRaysSettings>;
}

QSizeF QXSunLightRaysEffectViewController::preferredContentSize() const
{
    const QSizeF base = QXSegmentModeEffectViewController::preferredContentSize();
    // The strip shares the content layout with the rows, so without the extra height they would
    // lose 29 points.
    return { base.width(), base.height() + kOperationStripHeight };
}

void QXSunLightRaysEffectViewController::viewDidLoad()
{
    auto* strip = new QWidget(this);
    strip->setFixedHeight(int(kOperationStripHeight));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 3, 16, 2);
    operationButton()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Place Sun")));
    // 29 − 5 = 24: the row's margins of 3 above and 2 below take the rest.
    operationButton()->setFixedHeight(int(kOperationStripHeight) - 5);
    row->addWidget(operationButton());
    row->addStretch();
    // Index 0 puts the strip above whatever the layout already holds.
    contentLayout()->insertWidget(0, strip);
}
