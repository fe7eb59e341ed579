#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QStringList>

#include <string>

class QWidget;

namespace testsupport {

// What a screenshot can show is wrong with a window, named for the failure message: each check
// answers its findings joined by "; ", empty when there is none.

// Visible controls (buttons, labels, fields, sliders, boxes) under `root` that overlap another
// visible control that is neither their ancestor nor their descendant: "a / b" per pair.
std::string overlappingControls(QWidget* root);

// Visible labels and buttons under `root` whose one-line text does not fit their width, so the
// screen shows it elided: "name: text" per control.
std::string clippedTexts(QWidget* root);

// What the middle of the test pictures of fixtures::gradient averages to: red and green halfway,
// blue a quarter.
inline const QColor kGradientMiddle(128, 128, 64);

// What is wrong with the canvas `canvas` of `window` as a screenshot shows it: blank, or the
// middle half of `pictureFrame` (the picture's frame in the canvas) not averaging to `expected`
// within `tolerance` per channel. Empty when it shows the picture.
std::string canvasFaults(QWidget* window, QWidget* canvas, const QRectF& pictureFrame, const QColor& expected,
                         int tolerance);

// The mean colour of `area` of `image` (the whole image when empty).
QColor meanColour(const QImage& image, QRect area = {});

// Whether every pixel of `area` has the same colour.
bool isBlank(const QImage& image, QRect area = {});

// The largest difference of one channel between two colours.
int colourDistance(const QColor& a, const QColor& b);

} // namespace testsupport
