/*
 * Keeps a brush's values inside their triples and turns them into a cursor and an icon. The
 * setters here compare, clamp and store without telling anyone; notifyAboutChanges has to be
 * called for observers to hear of a change. The cursor maker is one for the whole program, while
 * values and observers belong to each object.
 */
#include "QXBaseSettings.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {
QXBaseSettings::BrushCursorMaker& cursorMaker()
{
    static QXBaseSettings::BrushCursorMaker maker;
    return maker;
}
} // namespace

void QXBaseSettings::setBrushCursorMaker(BrushCursorMaker maker) { cursorMaker() = std::move(maker); }

void QXBaseSettings::setBrushRadius(double radius)
{
    // Compared before the clamp: 250 with 200 stored passes this test and stores 200 again.
    if (radius == m_brushRadius)
        return;
    m_brushRadius = std::clamp(radius, double(m_sizeValues.minimum), double(m_sizeValues.maximum));
}

void QXBaseSettings::setSoftness(double softness)
{
    if (softness == m_softness)
        return;
    m_softness = std::clamp(softness, double(m_softnessValues.minimum), double(m_softnessValues.maximum));
}

void QXBaseSettings::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = std::clamp(opacity, double(m_opacityValues.minimum), double(m_opacityValues.maximum));
}

void QXBaseSettings::resetSettings()
{
    // The virtual setters run, so a subclass posts its notifications for each value that differs.
    setBrushRadius(sizeValues().defaultValue);
    setOpacity(opacityValues().defaultValue);
    setSoftness(softnessValues().defaultValue);
}

QCursor QXBaseSettings::brushCursor(double diameter, double softness, bool erase, bool arrows)
{
    if (!cursorMaker())
        return QCursor(Qt::CrossCursor);
    return cursorMaker()(diameter, softness, erase, arrows);
}

QCursor QXBaseSettings::currentBrushCursorInAdjustMode(bool adjust) const
{
    return brushCursor(2 * brushRadius(), softness(), isEraseBrush(), adjust);
}

QImage QXBaseSettings::brushImagePushed(bool pushed) const
{
    constexpr int kSide = 100;
    // Fractions of the 50-pixel gradient radius: brush radius 50 of 200 gives r = 0.4, and
    // softness 0 a core of 0.3, while softness 100 leaves no core. Taking at least 1 as the
    // maximum keeps the divisors above zero.
    const double maxSoftness = std::max(1, softnessValues().maximum);
    const double r = brushRadius() / std::max(1, sizeValues().maximum) * 0.8 + 0.2;
    const double inner = (r - 0.1) * (maxSoftness - softness()) / maxSoftness;
    const double a = opacity() / std::max(1, opacityValues().maximum);
    const QColor base = pushed ? QColor::fromRgbF(0.984314f, 0.666667f, 0.2f) : QColor(Qt::white);
    const auto withAlpha = [&](double alpha) {
        QColor c = base;
        c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
        return c;
    };

    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient gradient(QPointF(50, 50), 50);
        gradient.setColorAt(0, withAlpha(a));
        gradient.setColorAt(std::clamp(inner, 0.0, 1.0), withAlpha(a));
        gradient.setColorAt(std::clamp(r, 0.0, 1.0), withAlpha(0));
        gradient.setColorAt(1.0, withAlpha(0));
        gradient.setSpread(QGradient::PadSpread);
        painter.fillRect(image.rect(), gradient);
        if (inner != 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(a));
            painter.drawEllipse(QRectF(50 - inner * 50, 50 - inner * 50, inner * 100, inner * 100));
        }
    }
    // Set after painting, so the painter works in plain pixels; 100 / 11 makes the picture 11
    // points wide.
    image.setDevicePixelRatio(kSide / 11.0);
    return image;
}

double QXBaseSettings::steppedValue(double value, double step, double factor, double minimum, double maximum)
{
    float stepped = float(value + step * factor);
    // NaN fails both comparisons, so it needs its own test. For example, 198 + 1 × 6 = 204 ends at
    // 200.
    if (std::isnan(stepped) || stepped > float(maximum))
        stepped = float(maximum);
    if (stepped < float(minimum))
        stepped = float(minimum);
    return stepped;
}

int QXBaseSettings::addObserver(Observer handleChangesWith)
{
    // Tokens count up and are not reused, so an old one cannot remove a newer observer.
    const int token = m_nextToken++;
    m_observers.emplace_back(token, std::move(handleChangesWith));
    return token;
}

void QXBaseSettings::removeObserver(int token)
{
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void QXBaseSettings::notifyAboutChanges()
{
    // A copy, so an observer may remove itself while being told.
    const auto observers = m_observers;
    // An observer removed by another during this round is still called, from the copy.
    for (const auto& entry : observers)
        entry.second(*this);
}
