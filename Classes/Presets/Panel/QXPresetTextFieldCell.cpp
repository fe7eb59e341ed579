/*
 * Colours the selection for active and inactive windows alike, so selected text keeps its look
 * when the window loses focus.
 */
#include "Classes/Presets/Panel/QXPresetTextFieldCell.h"

QXPresetTextFieldCell::QXPresetTextFieldCell(const QString& text, QWidget* parent)
    : QXVertCenteredTextFieldCell(text, parent)
{
    QPalette colors = palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        colors.setColor(group, QPalette::Highlight, kSelectionColor);
        colors.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colors);
}
