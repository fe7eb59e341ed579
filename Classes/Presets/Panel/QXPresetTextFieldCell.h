#pragma once

#include "Frameworks/QXServices/UI/Controls/QXVertCenteredTextFieldCell.h"

// The field a preset name is edited in: text centred on its line, the selection white on
// RGB 116/152/176. The roles are set on the field itself, so a window's palette cannot override them.
class QXPresetTextFieldCell : public QXVertCenteredTextFieldCell {
public:
    static inline const QColor kSelectionColor { 116, 152, 176 };

    explicit QXPresetTextFieldCell(const QString& text = {}, QWidget* parent = nullptr);
};
