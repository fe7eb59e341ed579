#pragma once

#include "Frameworks/QXServices/UI/Controls/QXBlurView.h"

class QLabel;

// The tooltip beside the highlighted catalogue row: the filter's preview picture, its name in
// upper case and its description, on a translucent rounded panel.
class QXFiltersCatalogTooltipView : public QXBlurView {
public:
    static constexpr int kWidth = 240;
    static constexpr int kImageHeight = 135;
    static constexpr int kMargin = 10;

    explicit QXFiltersCatalogTooltipView(QWidget* parent = nullptr);

    // An empty title or description shows as empty text; a null picture hides the picture.
    void setContent(const QString& title, const QString& description, const QPixmap& picture);
    QLabel* tooltipImageView() const { return m_imageView; }
    QLabel* tooltipTitleLabel() const { return m_titleLabel; }
    QLabel* tooltipDescField() const { return m_descField; }
    // The preview picture of a catalogue image name: "<name>_after", else "<name>-after".
    static QPixmap pictureForImageName(const QString& infoImageName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    QLabel* m_imageView;
    QLabel* m_titleLabel;
    QLabel* m_descField;
};
