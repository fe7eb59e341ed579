/*
 * Looks for layout and painting faults in a widget tree and words each one as text, so that a test
 * can expect an empty string. The geometry checks walk the descendants of a root, drop those with
 * no shown rectangle, then compare the rest in pairs or measure their text with their own font.
 * The pixel checks bring an image to 32-bit RGB and read one area of it. The canvas check ties the
 * two together: it grabs the window and maps the canvas into the window's coordinates to know
 * which pixels to read. No state is kept between calls.
 */
#include "ScreenshotChecks.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace testsupport {

namespace {

bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget)
        || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// The part of the widget the screen shows, in `root`'s coordinates: its rectangle clipped by
// every ancestor up to `root`; empty when hidden or outside.
QRect shownRect(const QWidget* widget, const QWidget* root)
{
    // `isVisibleTo` asks about visibility relative to `root`, so `root` itself need not be on
    // screen. The window comparison drops dialogs and popups that are children of `root` but have
    // a window of their own.
    if (!widget->isVisibleTo(root) || widget->window() != root->window())
        return {};
    QRect shown(widget->mapTo(root, QPoint(0, 0)), widget->size());
    // The loop stops short of `root`, whose own rectangle is applied at the return. A widget 100
    // wide at x 80 in a parent 120 wide at x 0 keeps 40 pixels.
    for (const QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
        shown &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
    return shown & root->rect();
}

QString nameOf(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    // The class name stands in for a missing object name: an unnamed push button reading OK is
    // reported as QPushButton "OK".
    QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text);
}

// Whether each line of `text` fits `width` pixels of the widget's font as it is.
bool fits(const QWidget* widget, const QString& text, int width)
{
    const QFontMetrics metrics = widget->fontMetrics();
    // `elidedText` gives back the same string when it fits, so any difference means the line is
    // too wide. Lines are measured apart because each has the full width to itself.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (metrics.elidedText(line, Qt::ElideRight, width) != line)
            return false;
    return true;
}

std::string joined(const QStringList& findings)
{
    return findings.join(QStringLiteral("; ")).toStdString();
}

} // namespace

std::string overlappingControls(QWidget* root)
{
    std::vector<std::pair<QWidget*, QRect>> controls;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (isControl(widget))
            if (const QRect shown = shownRect(widget, root); shown.width() > 0 && shown.height() > 0)
                controls.emplace_back(widget, shown);
    QStringList found;
    // `j` starts after `i`, so a pair is reported once and no control is compared with itself.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const auto& [a, ra] = controls[i];
            const auto& [b, rb] = controls[j];
            // Compound controls hold others, as an editable combo box holds its line edit; such a
            // pair overlaps by design.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // Frames that only touch along a pixel line do not cover each other.
            const QRect both = ra & rb;
            if (both.width() > 1 && both.height() > 1)
                found << nameOf(a) + QStringLiteral(" / ") + nameOf(b);
        }
    return joined(found);
}

std::string clippedTexts(QWidget* root)
{
    QStringList found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (shownRect(widget, root).isEmpty())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QString text = label->text();
            // Wrapped text flows onto further lines, and in rich text the tags would be measured
            // as if they were drawn.
            if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text) || label->textFormat() == Qt::RichText)
                continue;
            // The margin counts on both sides and a negative indent counts as none: contents 120
            // wide with margin 4 and indent -1 leave 112.
            const int width = label->contentsRect().width() - label->margin() * 2 - std::max(label->indent(), 0);
            if (!fits(label, text, width))
                found << QStringLiteral("%1 in %2 of %3 px").arg(nameOf(label)).arg(width).arg(label->fontMetrics().horizontalAdvance(text));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            QString text = button->text();
            // The ampersand marks the shortcut letter and is not drawn, so it must not add to the
            // measured width.
            text.remove(QLatin1Char('&'));
            // Just the icon's width is taken off, not the style's padding, so a button is reported
            // when its text is too wide even without padding.
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width();
            if (!text.isEmpty() && !fits(button, text, button->width() - icon))
                found << QStringLiteral("%1 in %2 of %3 px").arg(nameOf(button)).arg(button->width() - icon).arg(button->fontMetrics().horizontalAdvance(text));
        }
    }
    return joined(found);
}

QColor meanColour(const QImage& image, QRect area)
{
    // RGB32 has four bytes per pixel, which is what lets a scan line be read as an array of `QRgb`
    // below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    area = area.isEmpty() ? rgb.rect() : area & rgb.rect();
    // An area wholly outside the image leaves no pixels to divide by; the answer is then an
    // invalid colour.
    if (area.isEmpty())
        return {};
    double r = 0, g = 0, b = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            r += qRed(row[x]);
            g += qGreen(row[x]);
            b += qBlue(row[x]);
        }
    }
    const double n = double(area.width()) * area.height();
    // Adding a half rounds to the nearest value: a mean of 127.5 becomes 128.
    return QColor(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5));
}

bool isBlank(const QImage& image, QRect area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    area = area.isEmpty() ? rgb.rect() : area & rgb.rect();
    // With no pixel to look at, the area counts as blank.
    if (area.isEmpty())
        return true;
    const QRgb first = rgb.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (row[x] != first)
                return false;
    }
    return true;
}

std::string canvasFaults(QWidget* window, QWidget* canvas, const QRectF& pictureFrame, const QColor& expected,
                         int tolerance)
{
    if (!window || !canvas)
        return "no canvas";
    const QPoint origin = canvas->mapTo(window, QPoint(0, 0));
    const QImage shot = window->grab().toImage();
    QStringList faults;
    if (isBlank(shot, QRect(origin, canvas->size())))
        faults << QStringLiteral("the canvas is blank");
    // A quarter comes off each side, so a 400 by 300 frame leaves its central 200 by 150 and the
    // picture's edges stay out of the mean.
    const QRectF middle = pictureFrame.adjusted(pictureFrame.width() / 4, pictureFrame.height() / 4,
                                                -pictureFrame.width() / 4, -pictureFrame.height() / 4);
    // This must return before the mean is taken, since `meanColour` reads an empty area as the
    // whole image.
    if (middle.width() < 2 || middle.height() < 2)
        return joined(faults << QStringLiteral("the picture's frame is empty"));
    const QColor seen = meanColour(shot, middle.toRect().translated(origin));
    if (colourDistance(seen, expected) > tolerance)
        faults << QStringLiteral("the picture's middle shows %1, not %2").arg(seen.name(), expected.name());
    return joined(faults);
}

int colourDistance(const QColor& a, const QColor& b)
{
    // Channels are not summed: (10, 20, 30) and (12, 15, 30) are 5 apart. Alpha is not compared.
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace testsupport
