/*
 * Creates the lens-and-transform panel through a replaceable maker, and falls back to an empty
 * dark panel when no maker is set or it returns null.
 */
#include "Classes/Panels/Effects/AdjustList/Lens/QXLensAndTransformAdjustVC.h"

namespace {
QXLensAndTransformAdjustVC::Maker& maker()
{
    static QXLensAndTransformAdjustVC::Maker made;
    return made;
}
} // namespace

QXLensAndTransformAdjustVC::QXLensAndTransformAdjustVC(QWidget* parent)
    : QXViewController(parent)
{
    // Needed for the palette's Window colour to be painted behind the panel.
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(30, 35, 42));
    setPalette(shade);
}

void QXLensAndTransformAdjustVC::setMaker(Maker made)
{
    maker() = std::move(made);
}

QXLensAndTransformAdjustVC* QXLensAndTransformAdjustVC::newInstance()
{
    if (maker())
        if (auto* panel = maker()())
            return panel;
    return new QXLensAndTransformAdjustVC;
}
