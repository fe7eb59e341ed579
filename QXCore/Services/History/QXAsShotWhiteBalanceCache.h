#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The as-shot white balance of the images one migration run meets: each image is
// measured once, however many states and layers use it; a failed measurement is
// remembered too, so it is not tried again.
class QXAsShotWhiteBalanceCache {
public:
    struct Values {
        float temperature = 0;
        float tint = 0;
    };
    // Measures one image; none when it has no as-shot white balance.
    using Measure = std::function<std::optional<Values>(const QString& imagePath)>;

    // Measures through the image file utilities.
    QXAsShotWhiteBalanceCache();
    explicit QXAsShotWhiteBalanceCache(Measure measure);

    std::optional<Values> valuesForImageAtPath(const QString& imagePath);

private:
    Measure m_measure;
    QMap<QString, std::optional<Values>> m_values;
};
