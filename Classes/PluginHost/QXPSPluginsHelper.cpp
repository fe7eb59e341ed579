/*
 * Answers the Plug-ins menu from a fixed product table and three plug-in lists, and runs a plug-in
 * on a TIFF. Product queries go from a tag through rowForTag to one row, then to the disk or the
 * external properties. The recent, user-opened and found lists share one static Lists and are
 * loaded on first use; changes to the first two go back to the user defaults through storeList.
 * pluginInfoAtPath turns a bundle into a list entry, and its path checks come before any parsing.
 * Nothing here locks the shared state.
 */
#include "QXPSPluginsHelper.h"

#include "QXPSFilterLauncher.h"
#include "QXPSRSRCParser.h"
#include "QXPluginTrust.h"

#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedLabels.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <vector>

namespace {

// One product of the menu. The tag finds the row; folderWord and pluginWord are matched as parts
// of file names, ignoring case.
struct ProductRow {
    quint64 tag;
    QString displayName;
    QString folderWord; // what the product's host plug-in folder name contains
    QString linkKey;
    // Order matters in the Zevrane row: bundleIdForPluginName takes the 2018 id at index 0 and the
    // plain one at index 1.
    QStringList bundleIds;
    QString executable;
    QString pluginWord; // what marks the product's plug-in bundles
};

// Built on the first call and not changed afterwards, so the row pointers handed out by rowForTag
// stay valid.
const std::vector<ProductRow>& productRows()
{
    static const std::vector<ProductRow> rows = {
        {1301, QXTrackedPluginName::lumora(), QStringLiteral("Lumora"), QStringLiteral("QXLumoraLink"),
            {QStringLiteral("com.quorbeck.lumora")}, QStringLiteral("lumora"), QStringLiteral("Lumora")},
        {1302, QXTrackedPluginName::vantiq(), QStringLiteral("Vantiq"), QStringLiteral("QXVantiqLink"),
            {QStringLiteral("com.quorbeck.vantiq")}, QStringLiteral("vantiq"), QStringLiteral("Vantiq")},
        {1303, QXTrackedPluginName::haldenHDR(), QStringLiteral("Halden"), QStringLiteral("QXHaldenLink"),
            {QStringLiteral("com.quorbeck.halden")}, QStringLiteral("halden"), QStringLiteral("Halden")},
        {1304, QXTrackedPluginName::briskoFocus(), QStringLiteral("Brisko"), QStringLiteral("QXBriskoLink"),
            {QStringLiteral("com.quorbeck.brisko")}, QStringLiteral("brisko"), QStringLiteral("Brisko")},
        {1305, QXTrackedPluginName::corvelNoise(), QStringLiteral("Corvel"), QStringLiteral("QXCorvelLink"),
            {QStringLiteral("com.quorbeck.corvel")}, QStringLiteral("corvel"), QStringLiteral("Corvel")},
        {1306, QXTrackedPluginName::tessaro(), QStringLiteral("Tessaro"), QStringLiteral("QXTessaroLink"),
            {QStringLiteral("com.quorbeck.tessaro")}, QStringLiteral("tessaro"), QStringLiteral("Tessaro")},
        {1307, QXTrackedPluginName::ombrineSky(), QStringLiteral("Ombrine"), QStringLiteral("QXOmbrineLink"),
            {QStringLiteral("com.quorbeck.ombrine")}, QStringLiteral("ombrine"), QStringLiteral("Ombrine")},
        {1308, QStringLiteral("Zevrane 2018"), QStringLiteral("Zevrane2018"), QStringLiteral("QXZevraneLink"),
            {QStringLiteral("com.quorbeck.zevrane2018"), QStringLiteral("com.quorbeck.zevrane")},
            QStringLiteral("zevrane2018"), QStringLiteral("Zevrane")},
    };
    return rows;
}

// Null for a tag without a row, such as OpenPluginTag (1309). Callers test for that, except
// bundleIdForPluginName, which relies on the 1308 row being present.
const ProductRow* rowForTag(quint64 tag)
{
    for (const auto& row : productRows())
        if (row.tag == tag)
            return &row;
    return nullptr;
}

QString& installPrefixOverride()
{
    static QString prefix;
    return prefix;
}

bool isExecutableInstalled(const QString& name)
{
    // With the prefix /opt/app, "lumora" is looked for at /opt/app/bin/lumora; a folder of that
    // name does not count.
    const QFileInfo file(QDir(QXPSPluginsHelper::installPrefix()).filePath(QStringLiteral("bin/") + name));
    return file.isFile() && file.isExecutable();
}

// A bundle lists only when it, and its library when it names one, pass the loader's trust rule.
bool isTrustedBundle(const QString& bundle)
{
    QString why;
    bool trusted = qxplugintrust::isTrustedPath(bundle, false, &why);
    if (trusted) {
        const QString library = QXPSFilterLauncher::executablePathForPluginPath(bundle);
        trusted = library.isEmpty() || qxplugintrust::isTrustedPath(library, true, &why);
    }
    if (!trusted)
        QXLOG(QStringLiteral("Skipping the plug-in %1: %2").arg(bundle, why));
    return trusted;
}

// An unset list has not been loaded yet, while an empty one was loaded and holds nothing. Without
// that difference an empty list would be read or scanned again at each use.
struct Lists {
    std::optional<QVariantList> recent;
    std::optional<QVariantList> other; // user-opened
    // Comes from scanning the configured folders and lives in memory only.
    std::optional<QVariantList> found;
};

Lists& lists()
{
    static Lists l;
    return l;
}

// Returns the cached list itself, so a caller that changes it must also call storeList or the
// change is lost with the process. A stored list that is too long loses its tail, which holds the
// oldest entries because new ones go in front.
QVariantList& recentList()
{
    auto& recent = lists().recent;
    if (!recent) {
        recent = QXUserDefaults::standard().value(QXPSPluginsHelper::RecentPluginsInfoKey).toList();
        if (recent->size() > QXPSPluginsHelper::MaxRecentPlugins)
            *recent = recent->mid(0, QXPSPluginsHelper::MaxRecentPlugins);
    }
    return *recent;
}

QVariantList& userOpenedList()
{
    auto& other = lists().other;
    if (!other)
        other = QXUserDefaults::standard().value(QXPSPluginsHelper::OtherPluginsInfoKey).toList();
    return *other;
}

// Recent entries are compared by file name alone, so a bundle found in another folder still counts
// as the same one.
QString fileNameOf(const QVariant& info)
{
    return QFileInfo(info.toMap().value(QXPSPluginsHelper::PluginPathKey).toString()).fileName();
}

void storeList(const QString& key, const QVariantList& list)
{
    auto& defaults = QXUserDefaults::standard();
    defaults.setValue(key, list);
    defaults.synchronize();
}

} // namespace

std::optional<QString> QXPSPluginsHelper::appNameForUIWhenMenuItem(quint64 tag)
{
    if (const auto* row = rowForTag(tag))
        return row->displayName;
    QXLOG(QStringLiteral("There is no application name that's associated with KRMenuItem = %1").arg(tag));
    return std::nullopt;
}

QString QXPSPluginsHelper::newTextureLayerNameForMenuItem(quint64 tag)
{
    const auto* row = rowForTag(tag);
    // A tag without a row is not logged here and leaves just the suffix.
    return (row ? row->displayName : QString()) + QStringLiteral(" layer");
}

std::optional<QStringList> QXPSPluginsHelper::bundleIdsForMenuItem(quint64 tag)
{
    if (const auto* row = rowForTag(tag))
        return row->bundleIds;
    QXLOG(QStringLiteral("There is no bundleId that's associated with KRMenuItem = %1").arg(tag));
    return std::nullopt;
}

bool QXPSPluginsHelper::canRunAppForMenuItem(quint64 tag)
{
    const auto* row = rowForTag(tag);
    return row && isExecutableInstalled(row->executable);
}

// Only these two exact spellings, case included, have an id; other folder names give nothing.
std::optional<QString> QXPSPluginsHelper::bundleIdForPluginName(const QString& folderName)
{
    const auto* zevrane = rowForTag(LastProductTag);
    if (folderName == QLatin1String("Zevrane2018"))
        return zevrane->bundleIds.at(0);
    if (folderName == QLatin1String("Zevrane"))
        return zevrane->bundleIds.at(1);
    return std::nullopt;
}

bool QXPSPluginsHelper::canRunAppForPluginName(const QString& folderName)
{
    const auto bundleId = bundleIdForPluginName(folderName);
    // A folder name without an id is not held back here; pluginPathForMenuItem checks the
    // product's executable later. Both Zevrane names lead to the same row, so both depend on the
    // zevrane2018 executable.
    if (!bundleId)
        return true;
    for (const auto& row : productRows())
        if (row.bundleIds.contains(*bundleId))
            return isExecutableInstalled(row.executable);
    return false;
}

std::optional<QString> QXPSPluginsHelper::webLinkForMenuItem(quint64 tag)
{
    const auto* row = rowForTag(tag);
    // An unknown tag, a missing key and an empty value all become an empty string here, and so no
    // link.
    const QString link = row ? QXServiceUtils::externalProperties().value(row->linkKey).toString() : QString();
    return link.isEmpty() ? std::nullopt : std::optional<QString>(link);
}

// Collects the bundles from the "Plug-Ins" folder of each matching product folder, then picks one:
// the first whose own name holds "2018", otherwise the last in path order.
std::optional<QString> QXPSPluginsHelper::pluginPathForMenuItem(quint64 tag)
{
    const auto* row = rowForTag(tag);
    if (!row) {
        QXLOG(QStringLiteral("There is no application that's associated with KRMenuItem = %1").arg(tag));
        return std::nullopt;
    }
    const QDir support(QDir(qxfile::containerDirectory()).filePath(HostPluginsFolderName));
    QStringList collected;
    const auto products = support.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& product : products) {
        if (!canRunAppForPluginName(product.fileName())
            || !product.fileName().contains(row->folderWord, Qt::CaseInsensitive))
            continue;
        const QDir plugins(QDir(product.filePath()).filePath(HostPluginsFolderName));
        for (const QFileInfo& entry : plugins.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // "Lumora.plugin" is collected and "Lumora32.plugin" is not. The extension may be in
            // any case here, whereas the scan of the configured folders wants it in lower case.
            if (entry.suffix().compare(PluginExtension, Qt::CaseInsensitive) == 0
                && !entry.fileName().contains(QLatin1String("32")))
                collected.append(entry.filePath());
        }
    }
    // Finding a bundle is not enough: without the product's executable in the install prefix there
    // is no path to offer.
    if (collected.isEmpty() || !canRunAppForMenuItem(tag))
        return std::nullopt;
    // The bundle's own name decides: the product folder's name may hold "2018" too.
    for (const QString& path : collected)
        if (QFileInfo(path).fileName().contains(QLatin1String("2018")))
            return path;
    // Whole paths are compared as text, so of "Lumora 2.plugin" and "Lumora 3.plugin" in one
    // folder the second is returned.
    collected.sort();
    return collected.last();
}

bool QXPSPluginsHelper::isQXPlugin(const QString& fileName)
{
    for (const auto& row : productRows())
        if (fileName.contains(row.pluginWord, Qt::CaseInsensitive))
            return true;
    return false;
}

void QXPSPluginsHelper::setInstallPrefix(const QString& prefix)
{
    installPrefixOverride() = prefix;
}

// Without an override this is the parent of the program's folder: a program in /opt/app/bin gives
// /opt/app/bin/.., where "bin" is then looked up. Setting an empty prefix brings this default
// back.
QString QXPSPluginsHelper::installPrefix()
{
    if (!installPrefixOverride().isEmpty())
        return installPrefixOverride();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."));
}

QVariantList QXPSPluginsHelper::recentPluginsInfo()
{
    return recentList();
}

// The folders are scanned once and the result is kept, so a change to the configured folders shows
// only after resetLists. User-opened entries follow the found ones and are not checked for
// duplicates against them.
QVariantList QXPSPluginsHelper::otherPluginsInfo()
{
    if (!lists().found)
        lists().found = photoshopPluginsPaths();
    return *lists().found + userOpenedList();
}

// A bundle already in the list moves to the front without being parsed again. A new one is parsed
// first; if that gives nothing, the list stays as it was.
std::optional<QVariantMap> QXPSPluginsHelper::saveToRecentPluginAtPath(const QString& path)
{
    auto info = removeFromRecentPluginAtPath(path);
    if (!info)
        info = pluginInfoAtPath(path);
    addToRecentPluginInfo(info);
    return info;
}

void QXPSPluginsHelper::saveToRecentPluginInfo(const QVariantMap& info)
{
    // The stored entry wins over the one passed in, apart from its path, so the list does not show
    // the same file name twice.
    const auto moved = removeFromRecentPluginAtPath(info.value(PluginPathKey).toString());
    addToRecentPluginInfo(moved ? *moved : info);
}

std::optional<QVariantMap> QXPSPluginsHelper::saveToOtherPluginAtPath(const QString& path)
{
    const auto info = pluginInfoAtPath(path);
    if (info)
        addToOtherPluginInfo(*info);
    return info;
}

// Changes the cached list only. The callers here put the entry back through addToRecentPluginInfo,
// which does the storing.
std::optional<QVariantMap> QXPSPluginsHelper::removeFromRecentPluginAtPath(const QString& path)
{
    auto& recent = recentList();
    const QString fileName = QFileInfo(path).fileName();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (fileNameOf(recent.at(i)) != fileName)
            continue;
        QVariantMap info = recent.takeAt(i).toMap();
        // The name is kept but the path is the new one: an entry for /a/Blur.plugin asked for as
        // /b/Blur.plugin comes back pointing to /b.
        info.insert(PluginPathKey, path);
        return info;
    }
    return std::nullopt;
}

void QXPSPluginsHelper::addToRecentPluginInfo(const std::optional<QVariantMap>& info)
{
    if (!info)
        return;
    auto& recent = recentList();
    // Makes room before the insertion: a full list of four drops to three, and the new entry
    // brings it back to four.
    while (recent.size() >= MaxRecentPlugins)
        recent.removeLast();
    recent.prepend(*info);
    storeList(RecentPluginsInfoKey, recent);
}

void QXPSPluginsHelper::addToOtherPluginInfo(const QVariantMap& info)
{
    auto& other = userOpenedList();
    other.append(info);
    storeList(OtherPluginsInfoKey, other);
}

// Gives nothing for a name that isFilterPlugin matches, for a path that fails the trust rule, or
// for a bundle the parser does not read as a filter. The path checks come first, so a refused
// bundle's resource file is not opened.
std::optional<QVariantMap> QXPSPluginsHelper::pluginInfoAtPath(const QString& path)
{
    if (isFilterPlugin(QFileInfo(path).fileName()) || !isTrustedBundle(path))
        return std::nullopt;
    QXPSRSRCParser parser;
    if (!parser.parsePluginAtPath(path) || !parser.isFilter())
        return std::nullopt;
    // A filter without a name still gets an entry; its name value is then an invalid QVariant.
    return QVariantMap{{PluginPathKey, path},
        {PluginNameKey, parser.name() ? QVariant(*parser.name()) : QVariant()}};
}

// Drops the last extension and tests the ending, case included: "SoftFilter.plugin" matches,
// "Filter Pack.plugin" does not.
bool QXPSPluginsHelper::isFilterPlugin(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName().endsWith(QLatin1String("Filter"));
}

QVariantList QXPSPluginsHelper::photoshopPluginsPaths()
{
    QVariantList result;
    const QStringList folders = QXUserDefaults::standard().value(PluginsFoldersKey).toStringList();
    for (const QString& folder : folders)
        searchForPSPluginsAtPath(folder, result);
    return result;
}

// Adds to the result shared by all configured folders, going down into subfolders and testing each
// one against the trust rule again. A missing folder passes over the first test so that it gets
// the "Cannot list" message instead.
void QXPSPluginsHelper::searchForPSPluginsAtPath(const QString& folder, QVariantList& result)
{
    // Code is only ever loaded from folders nobody else can write into.
    if (QString why; QFileInfo::exists(folder) && !qxplugintrust::isTrustedPath(folder, false, &why)) {
        QXLOG(QStringLiteral("Skipping the plug-in folder %1: %2").arg(folder, why));
        return;
    }
    const QDir dir(folder);
    if (!dir.exists()) {
        QXLOG(QStringLiteral("Cannot list the plug-in folder %1").arg(folder));
        return;
    }
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.suffix() != PluginExtension) {
            // Linked folders are not entered, which keeps a link to a parent folder from causing
            // endless recursion. Bundles are folders too, but their extension keeps them out of
            // this branch.
            if (entry.isDir() && !entry.isSymLink())
                searchForPSPluginsAtPath(entry.filePath(), result);
            continue;
        }
        // The maker's own plug-ins are left out because they have product rows. When a file name
        // turns up again in a later folder, the first one found stays.
        if (isQXPlugin(entry.fileName()) || pluginPaths(result, entry.fileName()))
            continue;
        if (const auto info = pluginInfoAtPath(entry.filePath()))
            result.append(*info);
    }
}

bool QXPSPluginsHelper::pluginPaths(const QVariantList& infos, const QString& fileName)
{
    for (const QVariant& info : infos)
        if (info.toMap().value(PluginPathKey).toString().endsWith(fileName))
            return true;
    return false;
}

// The next use reads the defaults and scans the folders again. References obtained from recentList
// or userOpenedList must not be kept across this call.
void QXPSPluginsHelper::resetLists()
{
    lists() = Lists();
}

QImage QXPSPluginsHelper::readTiff(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return {};
    // Zero stands for a missing tag, so a file without a width or height fails the range test
    // below and gives a null image.
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QImage image;
    if (width > 0 && height > 0 && width <= 100000 && height <= 100000) {
        image = QImage(int(width), int(height), QImage::Format_RGBX8888);
        // The size is computed in size_t because 100000 * 100000 does not fit in 32 bits.
        std::vector<uint32_t> raster(size_t(width) * height);
        // Asking for the top-left orientation makes raster row 0 the top image row, as QImage
        // expects; libtiff's default puts the bottom row first.
        if (image.isNull() || !TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            image = QImage();
        } else {
            for (uint32_t y = 0; y < height; ++y) {
                uchar* line = image.scanLine(int(y));
                for (uint32_t x = 0; x < width; ++x) {
                    const uint32_t p = raster[size_t(y) * width + x];
                    line[4 * x] = uchar(TIFFGetR(p)), line[4 * x + 1] = uchar(TIFFGetG(p));
                    // Format_RGBX8888 requires the unused fourth byte to be 255.
                    line[4 * x + 2] = uchar(TIFFGetB(p)), line[4 * x + 3] = 0xFF;
                }
            }
        }
    }
    TIFFClose(tiff);
    return image;
}

bool QXPSPluginsHelper::launchPlugin(const QString& pluginPath, const QString& imagePath,
    const std::optional<QString>& originalName, const QByteArray& exifData)
{
    const QImage image = readTiff(imagePath);
    if (image.isNull())
        return false;
    const auto result = QXPSFilterLauncher::sharedLauncher().filterImage(image, pluginPath, originalName, exifData);
    // The file is written only when the launcher returned an image, so an unreadable TIFF or a
    // failed plug-in leaves it untouched.
    return result && QXImageDestination::writeToFile(*result, imagePath, QXImageDestination::TypeTIFF, {});
}

void QXPSPluginsHelper::removeTempPluginImgAtPath(const QString& path)
{
    QFile file(path);
    // Failure, including a file that is already gone, is only logged.
    if (!file.remove())
        QXLOG(QStringLiteral("Cannot remove %1: %2").arg(path, file.errorString()));
}
