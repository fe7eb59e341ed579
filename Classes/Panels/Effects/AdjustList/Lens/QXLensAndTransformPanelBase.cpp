/*
 * Makes the panel by calling the installed maker, with a plain dark panel of this base class as
 * the fallback.
 */
#include "Classes/Panels/Effects/AdjustList/Lens/QXLensAndTransformPanelBase.h"

namespace {
QXLensAndTransformPanelBase::Maker& maker()
{
    static QXLensAndTransformPanelBase::Maker made;
    return made;
}
} // namespace

QXLensAndTransformPanelBase::QXLensAndTransformPanelBase(QWidget* parent)
    : QXViewController(parent)
{
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(30, 35, 42));
    setPalette(shade);
}

void QXLensAndTransformPanelBase::setMaker(Maker made)
{
    maker() = std::move(made);
}

QXLensAndTransformPanelBase* QXLensAndTransformPanelBase::newInstance()
{
    // Tested first because calling an empty std::function throws; a maker that returns null also
    // ends in the fallback.
    if (maker())
        if (auto* panel = maker()())
            return panel;
    return new QXLensAndTransformPanelBase;
}
