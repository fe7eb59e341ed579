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

    // Bounds and default of the brush radius.
    virtual ValueTriple sizeValues() const { return { 5, 200, 50 }; }

    // Returns a token for removeObserver.
    int addObserver(Observer handleChangesWith);
    void removeObserver(int token);
    void notifyAboutChanges();

private:
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextToken = 1;
};
