#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"

#include <QLabel>
#include <QPointer>


// The magnifier's content: the sampled pixels as square blocks (no interpolation) over the red,
// green and blue values of the centre pixel, 0…255.
class QXPipetLensViewController : public QXBundleViewController {
public:
    static constexpr int kImageSide = 100;

    explicit QXPipetLensViewController(QWidget* parent = nullptr);

    QLabel* imageView() const { return m_imageView; }
    QLabel* redLabel() const { return m_redLabel; }
    QLabel* greenLabel() const { return m_greenLabel; }
    QLabel* blueLabel() const { return m_blueLabel; }

    // Components in 0…1; each label shows trunc(component · 255).
    void updateWithImage(const QImage& image, double red, double green, double blue);

private:
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_redLabel, m_greenLabel, m_blueLabel;
};
