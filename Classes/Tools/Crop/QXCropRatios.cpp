/*
 * Keeps the table of ratio entries, translates between tags, ratios and titles, and loads and
 * saves the custom ratios as a property list. A tag leads to a size through
 * aspectRatioForButtonType; ratioButtonTitleForAspectRatio goes the other way, comparing a size
 * with the same table and then with the custom texts. A custom ratio's tag is its position in the
 * list, so it must be resolved with the list it was made from. The custom list is not cached here:
 * reading and writing go to the file on each call.
 */
#include "Classes/Tools/Crop/QXCropRatios.h"

#include "Classes/Tools/Crop/QXCropRatioFormatter.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"

#include <QDir>

namespace qxcropratios {

const QList<Entry>& fixedEntries()
{
    // Rows stand in display order, not tag order (tag 1 is the fourteenth row), so look entries up
    // by tag, not by index. Each wide proportion from tag 3 to 15 has its tall partner one tag
    // below, such as 5 for 4:3 and 4 for 3:4.
    static const QList<Entry> entries {
        { 16, QStringLiteral("Free"), QXAspectRatioFreeform, QStringLiteral("Free") },
        {},
        { 17, QStringLiteral("Original"), QXAspectRatioOriginal, QStringLiteral("Original") },
        { 18, QStringLiteral("Transposed"), QXAspectRatioTransposed, QStringLiteral("Transposed") },
        {},
        { 15, QStringLiteral("16 : 10"), QXAspectRatio16x10, QStringLiteral("16:10") },
        { 13, QStringLiteral("16 : 9"), QXAspectRatio16x9, QStringLiteral("16:9") },
        { 11, QStringLiteral("11 : 8.5"), QXAspectRatio11x8, QStringLiteral("11:8.5") },
        { 9, QStringLiteral("7 : 5"), QXAspectRatio7x5, QStringLiteral("7:5") },
        { 7, QStringLiteral("5 : 4"), QXAspectRatio5x4, QStringLiteral("5:4") },
        { 5, QStringLiteral("4 : 3"), QXAspectRatio4x3, QStringLiteral("4:3") },
        { 3, QStringLiteral("3 : 2"), QXAspectRatio3x2, QStringLiteral("3:2") },
        {},
        { 1, QStringLiteral("1 : 1 (Square)"), QXAspectRatio1x1, QStringLiteral("1:1 (Square)") },
        {},
        { 2, QStringLiteral("2 : 3"), QXAspectRatio2x3, QStringLiteral("2:3") },
        { 4, QStringLiteral("3 : 4"), QXAspectRatio3x4, QStringLiteral("3:4") },
        { 6, QStringLiteral("4 : 5"), QXAspectRatio4x5, QStringLiteral("4:5") },
        { 8, QStringLiteral("5 : 7"), QXAspectRatio5x7, QStringLiteral("5:7") },
        { 10, QStringLiteral("8.5 : 11"), QXAspectRatio8x11, QStringLiteral("8.5:11") },
        { 12, QStringLiteral("9 : 16"), QXAspectRatio9x16, QStringLiteral("9:16") },
        { 14, QStringLiteral("10 : 16"), QXAspectRatio10x16, QStringLiteral("10:16") },
        {},
        { 19, QStringLiteral("Facebook Cover"), QXAspectRatioFacebookCover, QStringLiteral("Cover") },
        { 20, QStringLiteral("Facebook Feed"), QXAspectRatioFacebookFeed, QStringLiteral("Feed") },
        {},
        { kEnterCustomTag, QStringLiteral("Enter Custom..."), QXAspectRatioFreeform, QString() },
    };
    return entries;
}

QSizeF aspectRatioForButtonType(qint64 tag, const QStringList& customRatios)
{
    // With two custom ratios, kFirstCustomTag and the tag after it are resolved here; the next one
    // is past the end and falls through to the table.
    if (tag >= kFirstCustomTag && tag < kFirstCustomTag + customRatios.size())
        return QXLayerState::sizeFromString(customRatios.at(int(tag - kFirstCustomTag)));
    // The row that opens custom entry carries the freeform ratio only as a filler, so its tag is
    // kept out and gets 0 by 0 like an unknown tag.
    for (const Entry& entry : fixedEntries())
        if (entry.tag == tag && tag != kEnterCustomTag)
            return entry.ratio;
    return { 0, 0 };
}

QString customRatioTitle(const QSizeF& ratio)
{
    const QXCropRatioFormatter formatter;
    // 1.5 by 1 gives "1.5:1". A component that isn't finite has no text and leaves its side of the
    // colon empty.
    return QStringLiteral("%1:%2").arg(formatter.stringForObjectValue(ratio.width()).value_or(QString()),
                                       formatter.stringForObjectValue(ratio.height()).value_or(QString()));
}

QString ratioButtonTitleForAspectRatio(const QSizeF& ratio, const QStringList& customRatios)
{
    const auto title = [](qint64 tag) {
        for (const Entry& entry : fixedEntries())
            if (entry.tag == tag)
                return entry.buttonTitle;
        return QString();
    };
    QString result = QStringLiteral("Custom");
    // The first match returns, so the order of these tests decides the title when a ratio fits
    // more than one entry.
    if (QXTCropDescription::cropRatio(ratio, QXAspectRatioOriginal))
        return title(17);
    // The special values and the square first (the square equals its own transpose), then the
    // named proportions with their orientation respected.
    for (qint64 tag : { 18, 16, 1 })
        if (QXTCropDescription::cropRatio(ratio, aspectRatioForButtonType(tag, {})))
            return title(tag);
    for (qint64 tag : { 3, 2, 5, 4, 6, 7, 8, 9, 10, 11, 13, 12, 15, 14, 19, 20 })
        if (QXTCropDescription::cropRatio(ratio, aspectRatioForButtonType(tag, {}), true))
            return title(tag);
    // This loop doesn't stop at a match, so the last matching custom ratio gives the title, and
    // "Custom" stays if none does. The title is rebuilt from the parsed size and so shows at most
    // three decimals, whatever the stored text holds.
    for (const QString& text : customRatios) {
        const QSizeF custom = QXLayerState::sizeFromString(text);
        if (QXTCropDescription::cropRatio(ratio, custom, true))
            result = customRatioTitle(custom);
    }
    return result;
}

QString customRatiosPlistPath()
{
    return QDir(qxfile::containerDirectory()).filePath(kCustomRatiosFileName);
}

QStringList readCustomRatios()
{
    QStringList ratios;
    const auto root = QXPropertyList::readFile(customRatiosPlistPath());
    // An unreadable file and a root that isn't a list both give an empty list, which callers can't
    // tell from having no custom ratios.
    if (!root || root->typeId() != QMetaType::QVariantList)
        return ratios;
    for (const QVariant& item : root->toList()) {
        // Only texts that name a usable proportion count; anything else in the file is skipped.
        const QSizeF size = item.typeId() == QMetaType::QString ? QXLayerState::sizeFromString(item.toString()) : QSizeF();
        // A default QSizeF is -1 by -1, so items that aren't text fail this test too. The limit
        // counts accepted ratios only, so skipped items don't use up places.
        if (size.width() > 0 && size.height() > 0 && ratios.size() < kMaximumCustomRatios)
            ratios.append(item.toString());
    }
    return ratios;
}

bool writeCustomRatios(const QStringList& ratios)
{
    QVariantList list;
    // Texts beyond the limit are dropped from the end. The rest are written unchecked; an unusable
    // one is filtered out at the next read.
    for (const QString& text : ratios.mid(0, kMaximumCustomRatios))
        list.append(text);
    // The folder may not exist at the first save; mkpath does nothing if it is already there.
    QDir().mkpath(qxfile::containerDirectory());
    return QXPropertyList::writeFile(customRatiosPlistPath(), list);
}

} // namespace qxcropratios
