#pragma once

#include <QLineEdit>

// A text field whose line sits in the vertical middle of its bounds, by the font's line height,
// whether shown or edited: the text stays where it was when the field starts editing.
class QXVertCenteredTextFieldCell : public QLineEdit {
public:
    explicit QXVertCenteredTextFieldCell(const QString& text = {}, QWidget* parent = nullptr);

    // While editing or selecting starts, the bounds themselves; otherwise the line, 2 points
    // taller than the font's line height, at y = floor((height - line height) / 2).
    QRectF drawingRectForBounds(const QRectF& bounds) const;
    bool isEditingOrSelecting() const { return m_editingOrSelecting; }

    // The field's own size, without the margins that centre its line: a layout that grew the
    // field by them would grow the margins in turn, without end.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeText();

    QSize withoutCentringMargins(QSize size) const;

    bool m_editingOrSelecting = false;
    int m_centringMargins = 0;
};
