#pragma once

#include <QLineEdit>

// A text field that keeps 20 points clear at both ends of its text when `useRightMargin` is on
// (room for the buttons drawn over its ends); off, it is a plain field.
class QXRightMarginTextFieldCell : public QLineEdit {
public:
    static constexpr double kMargin = 20;

    explicit QXRightMarginTextFieldCell(const QString& text = {}, QWidget* parent = nullptr);

    bool useRightMargin() const { return m_useRightMargin; }
    void setUseRightMargin(bool on);

    // Shown: x 20, 40 narrower. Edited (a click): moved right by 20, 40 narrower. Selected
    // (tabbed into): 20 narrower, not moved.
    QRectF titleRectForBounds(const QRectF& bounds) const;
    QRectF editingFrame(const QRectF& frame) const;
    QRectF selectingFrame(const QRectF& frame) const;
    // The frame the text is in now.
    QRectF textFrame() const { return m_textFrame; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeText(const QRectF& frame);

    bool m_useRightMargin = false;
    QRectF m_textFrame;
};
