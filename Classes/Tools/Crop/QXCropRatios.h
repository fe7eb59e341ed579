#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The crop bar's ratio menu as data: tags, menu titles, the ratio each tag stands for and the
// title the ratio button shows. Custom ratios are "{w, h}" texts, newest first.
namespace qxcropratios {

constexpr qint64 kFreeTag = 16;
constexpr qint64 kEnterCustomTag = 22;
constexpr qint64 kFirstCustomTag = 23;
constexpr int kMaximumCustomRatios = 5;
inline const QString kCustomRatiosFileName = QStringLiteral("customCropRatios.plist");

struct Entry {
    qint64 tag = 0; // 0: a separator
    QString menuTitle;
    QSizeF ratio;
    QString buttonTitle;
};

// The fixed entries from the top, separators included ("Enter Custom..." last).
const QList<Entry>& fixedEntries();
// The ratio of a tag; tags of the custom entries index `customRatios`; anything else {0, 0}.
QSizeF aspectRatioForButtonType(qint64 tag, const QStringList& customRatios);
// "w:h" with both parts written by the ratio formatter.
QString customRatioTitle(const QSizeF& ratio);
// The ratio button's title for a ratio; "Custom" when nothing matches.
QString ratioButtonTitleForAspectRatio(const QSizeF& ratio, const QStringList& customRatios);

// The remembered list: an empty list when the file is missing or unreadable; at most five kept.
QString customRatiosPlistPath();
QStringList readCustomRatios();
bool writeCustomRatios(const QStringList& ratios);

} // namespace qxcropratios
