#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

// A painted one-line (or wrapping) label whose title is a localisation key.
// A single line is centred vertically; alignment 0 is left, 1 right, 2 centre.
class QXCATextLabel : public QXAbstractBackgroundView {
public:
    explicit QXCATextLabel(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& color);
    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    QFont labelFont() const;
    void setLabelFont(const QFont& font);
    quint64 alignment() const { return m_alignment; }
    void setAlignment(quint64 alignment);
    bool multiline() const { return m_multiline; }
    void setMultiline(bool multiline);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing) { m_spacing = spacing; }
    bool implicitAnimationsEnabled() const { return m_animations; }
    void setImplicitAnimationsEnabled(bool on) { m_animations = on; }

    // Where the text is drawn: the bounds, or for one line the bounds inset to the line's height.
    QRectF textRect() const;
    QSize sizeForCurrentString() const;
    QSize sizeHint() const override { return sizeForCurrentString(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_titleColor { 0xd0, 0xd0, 0xd0 };
    QString m_fontName;
    double m_fontSize = 15;
    quint64 m_alignment = 2;
    bool m_multiline = false;
    double m_spacing = 0;
    bool m_animations = true;
};
