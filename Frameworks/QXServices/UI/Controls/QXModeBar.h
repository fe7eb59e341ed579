#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;
class QXButton;

// The option bars of the modes, built one way: their metrics and colours are the interface
// properties' "QXModeBar…" keys, so every bar changes with the properties and none by itself.
namespace qxmodebar {

enum class Style {
    // The mask, retouch and filter bars: a band of the bar colour at the bar height, with a row of
    // the bar's own text buttons.
    Band,
    // The crop, transform, denoise and dodge-and-burn bars: on the option bar's background, with a
    // padded row of standard buttons.
    Padded,
};

// The height of a band.
int barHeight();
// The gap between groups of controls, and the wider one some bars leave before a group.
int groupSpacing();
int wideGroupSpacing();
// The widths text buttons share: the one-word buttons (Done, Apply, Reset…), and the buttons
// showing a value that open its slider.
int standardButtonWidth();
int valueButtonWidth();
// Gives `bar` the style's look and its row of controls.
QHBoxLayout* styleBar(QWidget* bar, Style style = Style::Band);
// A text button of a band with the localised `title`; it shows its pushed state when checkable.
QXButton* textButton(QWidget* parent, const QString& title, int minimumWidth = 0);
// The borderless button of a band showing a pictogram (the brush), as high as a text button.
QXButton* pictogramButton(QWidget* parent);
// The title at the start of a band, in the bar's text font and colour.
QLabel* titleLabel(QWidget* parent, const QString& text = QString());
// A button of a padded bar with the localised `title` and `toolTip` (none when empty).
QXButton* paddedButton(QWidget* parent, const QString& title, const QString& toolTip);

} // namespace qxmodebar
