#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Tool settings that tell their observers when they change.
class QXBaseSettings {
public:
    static inline const QString QXCursorDidChangeNotification = QStringLiteral("QXCursorDidChangeNotification");

    using Observer = std::function<void(QXBaseSettings&)>;
    // Minimum, maximum and default, as whole numbers.
    struct ValueTriple {
        int minimum, maximum, defaultValue;
    };

    virtual ~QXBaseSettings() = default;

    // Bounds and default of the brush radius, softness and opacity (percent).
    virtual ValueTriple sizeValues() const { return { 5, 200, 50 }; }
    virtual ValueTriple softnessValues() const { return { 0, 100, 100 }; }
    virtual ValueTriple opacityValues() const { return { 0, 100, 100 }; }

    // `value` + `factor` × `step` in single precision, kept inside [minimum, maximum];
    // a NaN sum becomes the maximum, as the step operations of every brush tool do.
    static double steppedValue(double value, double step, double factor, double minimum, double maximum);

    // Returns a token for removeObserver.
    int addObserver(Observer handleChangesWith);
    void removeObserver(int token);
    void notifyAboutChanges();

private:
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextToken = 1;
};
