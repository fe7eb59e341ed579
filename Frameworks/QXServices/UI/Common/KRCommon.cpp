/*
 * Loads the interface properties from a property list, keeps them in one static shared by the
 * process, and converts single entries to colours, numbers and flags. Beside that it holds helpers
 * for alert texts, paths, scrollers, logger set-up and the texture picker. The picker and the
 * plug-ins menu test ask the current KRCommonEnvironment, so the application's own environment has
 * to be installed before they run. The slider popover overloads all end in the last one, which
 * builds, styles and presents the popover.
 */
#include "Frameworks/QXServices/UI/Common/KRCommon.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommonEnvironment.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXAbstractScroller.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXWorkspace.h"
#include "ravx/io/ImageReader.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>

namespace {

// Two levels of optional keep three states apart: outer empty means nothing was loaded yet, inner
// empty means there is no usable file, and both filled means the properties are there. With one
// level, a missing file would be looked for again on every lookup.
std::optional<std::optional<QVariantMap>>& storedProperties()
{
    static std::optional<std::optional<QVariantMap>> properties;
    return properties;
}

// Booleans count as numbers, so a true entry reads as 1.0 through the float accessor. Text such as
// "5" does not count and falls back to 0.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

bool KRCommon::loadUIPropertiesFromFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        // The typed empty optional fills the outer level and leaves the inner one empty. Assigning
        // a bare std::nullopt would clear the outer level instead, and the next lookup would load
        // again.
        storedProperties() = std::optional<QVariantMap>();
        return false;
    }
    const std::optional<QVariant> value = QXPropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        storedProperties() = std::optional<QVariantMap>();
        return false;
    }
    storedProperties() = std::optional<QVariantMap>(value->toMap());
    return true;
}

void KRCommon::setUIProperties(std::optional<QVariantMap> properties)
{
    // The argument becomes the inner level, so passing nullopt still marks the properties as
    // loaded and keeps the bundled file from being read later.
    storedProperties() = std::move(properties);
}

const std::optional<QVariantMap>& KRCommon::uiProperties()
{
    // Loads on first use, unless a file or a map was set before.
    if (!storedProperties())
        loadUIPropertiesFromFile(
            QXBundle::appBundle().pathForResource(kUIPropertiesName, QStringLiteral("plist")));
    // The outer optional is filled by now, since every path through the loader assigns it, also on
    // failure. The reference points into the shared static, so a later load or set changes what it
    // shows.
    return *storedProperties();
}

QVariant KRCommon::uiPropertiesObjectForKey(const QString& key)
{
    const auto& properties = uiProperties();
    return properties ? properties->value(key) : QVariant();
}

QColor KRCommon::colorFromUIPropertiesValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return qxColorWithHEXString(value.toString());
    if (value.typeId() != QMetaType::QVariantMap)
        return QColor();
    const QVariantMap map = value.toMap();
    const QVariant string = map.value(QStringLiteral("string"));
    const QVariant alpha = map.value(QStringLiteral("alpha"));
    // A map needs both parts: a valid string without a numeric alpha gives an invalid colour, not
    // an opaque one.
    if (string.typeId() != QMetaType::QString || !isNumber(alpha))
        return QColor();
    QColor color = qxColorWithHEXString(string.toString());
    // Alpha is set only on a colour that parsed, so a bad string stays recognisable as invalid.
    // Values outside the range are pulled in, for example 1.5 becomes 1.0.
    if (color.isValid())
        color.setAlphaF(float(std::clamp(alpha.toDouble(), 0.0, 1.0)));
    return color;
}

QColor KRCommon::uiPropertiesColorForKey(const QString& key)
{
    return colorFromUIPropertiesValue(uiPropertiesObjectForKey(key));
}

double KRCommon::uiPropertiesFloatForKey(const QString& key)
{
    const QVariant value = uiPropertiesObjectForKey(key);
    return isNumber(value) ? value.toDouble() : 0.0;
}

bool KRCommon::uiPropertiesBoolForKey(const QString& key)
{
    const QVariant value = uiPropertiesObjectForKey(key);
    // Every nonzero number is true, so 0.5 and -1 both switch a flag on.
    return isNumber(value) ? value.toDouble() != 0 : false;
}

std::optional<QString> KRCommon::messageTextForAlertType(quint64 type)
{
    if (type == kImageTooSmallAlert)
        return QXSLocalization::localizedStringForKey(QStringLiteral("Incorrect image size"));
    return std::nullopt;
}

std::optional<QString> KRCommon::informativeTextForAlertType(quint64 type)
{
    if (type == kImageTooSmallAlert)
        return QXSLocalization::localizedStringForKey(
            QStringLiteral("The minimum image size is 50x50 pixels."));
    return std::nullopt;
}

void KRCommon::setupPopoverController(QXSuperPopoverController* popover, const QXSuperMenuSettings& settings)
{
    if (popover)
        popover->applySettings(settings);
}

// Builds the path beside the running executable without checking that the file exists.
QString KRCommon::tiffHelperLaunchPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TiffPacker"));
}

QString KRCommon::sampleImageFolderPath()
{
    return QDir(QXBundle::appBundle().resourcePath()).filePath(QStringLiteral("Sample Image"));
}

bool KRCommon::isRawImage(const QString& path)
{
    const QFileInfo info(path);
    // Folders, missing files and unreadable files are answered here, before the engine is asked.
    if (!info.isFile() || !info.isReadable())
        return false;
    // The engine's answer, so the windows and the reader never disagree about a file.
    return ravx::ImageReader::isRawImageFile(QFile::encodeName(path).toStdString());
}

void KRCommon::openLink(const QString& link)
{
    QXWorkspace::openLink(link);
}

std::optional<QUrl> KRCommon::selectCustomTexture(QWidget* window)
{
    auto& defaults = QXUserDefaults::standard();
    // Despite the key's name, the stored value is the URL of the last chosen file. The dialog then
    // opens in that file's folder. A missing or non-local value gives an empty start path.
    const QUrl stored(defaults.stringForKey(kCustomTextureDirURLKey));
    const QString start = stored.isLocalFile() ? stored.toLocalFile() : QString();
    QStringList patterns;
    for (const QString& extension :
        KRCommonEnvironment::current().allowedExtensionsForDocumentType(QStringLiteral("ImageType")))
        patterns << QStringLiteral("*.") + extension;
    // For the extensions png and jpg the filter reads "Images (*.png *.jpg)", with the first word
    // localized.
    const QString filter = QXSLocalization::localizedStringForKey(QStringLiteral("Images"))
        + QStringLiteral(" (") + patterns.join(' ') + ')';
    const QString chosen = QFileDialog::getOpenFileName(
        window, QXSLocalization::localizedStringForKey(QStringLiteral("Choose Texture")), start, filter);
    if (chosen.isEmpty())
        return std::nullopt;
    const QUrl url = QUrl::fromLocalFile(chosen);
    // Stored before validation, so even a rejected file decides where the dialog opens next time.
    defaults.setValue(kCustomTextureDirURLKey, url.toString());
    if (!KRCommonEnvironment::current().validateURLs({ url }, window))
        return std::nullopt;
    return url;
}

void KRCommon::applyScroller(quint64 kind, QAbstractScrollArea* scrollView)
{
    if (!scrollView)
        return;
    // White at 51 of 255, which is 20 percent opacity.
    const QXAbstractScroller scroller { 5, QColor(255, 255, 255, 51), 3, 3 };
    switch (kind) {
    case 1:
        scroller.install(scrollView->verticalScrollBar(), QMargins(0, 0, -2, 0));
        break;
    case 2:
        scroller.install(scrollView->horizontalScrollBar(), QMargins(0, 0, 0, 7));
        break;
    case 3:
        scroller.install(scrollView->horizontalScrollBar(), QMargins(0, 0, 0, -2));
        break;
    default:
        scroller.install(scrollView->verticalScrollBar(), QMargins(0, 0, 7, 0));
        break;
    }
}

void KRCommon::setupLogger()
{
    QXLogger& logger = QXLogger::instance();
    const QString config = QXBundle::appBundle().pathForResource(kLoggerConfigName, QStringLiteral("plist"));
    // The path is handed over even when it is empty; only the reading of the rules is skipped
    // then.
    logger.setConfigPath(config);
    if (config.isEmpty())
        return;
    const std::optional<QVariant> rules = QXPropertyList::readFile(config);
    // An unreadable file or a missing or wrongly typed entry ends as an empty map, whose flag
    // reads false, so the output path is left untouched.
    const QVariantMap logRules = rules ? rules->toMap().value(QXLogger::LogRulesKey).toMap() : QVariantMap();
    // The log file goes to the logger's own place in the application container, not beside the
    // program: an installed program's folder is not writable.
    if (logRules.value(QXLogger::LogRulesFileKey).toBool())
        logger.setOutputPath(QXLogger::defaultOutputPath());
}

bool KRCommon::pluginsMenuAvailable()
{
    // Neither inside another program's editing view nor in a host's round trip.
    const KRCommonEnvironment& environment = KRCommonEnvironment::current();
    return !environment.isEmbeddedHost() && !environment.isPluginRunning();
}

QXSingleSliderPopoverController* KRCommon::createAndPresentSingleSliderPopover(QWidget* anchor,
    QXSliderValues values, double initialValue, std::function<void(double)> changed,
    std::function<void()> closed)
{
    // The -10 cancels the 10 added to the third offset when the popover is styled, giving 0. A
    // caller of the overloads with an explicit offset who passes 0 therefore gets 10.
    return createAndPresentSingleSliderPopover(
        anchor, values, initialValue, -10, std::move(changed), {}, std::move(closed));
}

QXSingleSliderPopoverController* KRCommon::createAndPresentSingleSliderPopover(QWidget* anchor,
    QXSliderValues values, double initialValue, std::function<void(double)> changed,
    std::function<void(double)> ended, std::function<void()> closed)
{
    return createAndPresentSingleSliderPopover(
        anchor, values, initialValue, -10, std::move(changed), std::move(ended), std::move(closed));
}

// This overload and the previous one both take six arguments; a number in fourth place, instead of
// a callback, selects this one.
QXSingleSliderPopoverController* KRCommon::createAndPresentSingleSliderPopover(QWidget* anchor,
    QXSliderValues values, double initialValue, double offset, std::function<void(double)> changed,
    std::function<void()> closed)
{
    return createAndPresentSingleSliderPopover(
        anchor, values, initialValue, offset, std::move(changed), {}, std::move(closed));
}

QXSingleSliderPopoverController* KRCommon::createAndPresentSingleSliderPopover(QWidget* anchor,
    QXSliderValues values, double initialValue, double offset, std::function<void(double)> changed,
    std::function<void(double)> ended, std::function<void()> closed)
{
    // Without an anchor nothing is created and none of the callbacks will run, so callers must
    // expect null.
    if (!anchor)
        return nullptr;
    auto* controller = new QXSingleSliderPopoverController;
    // The fields are filled before viewDidLoad is called; keep new settings above that call so
    // they are in place when the view is set up.
    controller->minValue = double(values.min);
    controller->maxValue = double(values.max);
    controller->defaultValue = double(values.def);
    controller->fillFromValue = double(values.min);
    controller->initialValue = initialValue;
    controller->valueDidChangeBlock = std::move(changed);
    controller->valueDidEndChangingBlock = std::move(ended);
    controller->width = QXSingleSliderPopoverController::kDefaultWidth;
    controller->viewDidLoad();

    auto* popover = new QXASuperPopoverController(controller, anchor->window());
    setupPopoverController(popover, QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle());
    popover->setPopoverOffsetsFromPositionView({ 7, 4, offset + 10, 4 });
    popover->setBlockMouseMoveEventsForOtherWindows(false);
    popover->setArrowCursorEnabled(false);
    popover->setContentEdgeInsets({ 7, 11, 8, 11 });
    popover->borderWidth = 0;
    popover->borderColor = Qt::transparent;
    popover->layout().dataSource = controller;
    // The anchor may be destroyed while the popover is open. The QPointer then turns null, the
    // cast yields null, and only the caller's callback runs.
    QPointer<QWidget> anchorView(anchor);
    // The anchor button is released first, so the caller's callback already finds it unpushed.
    popover->setCloseCallback([anchorView, closed] {
        if (auto* button = dynamic_cast<QXAbstractButton*>(anchorView.data()))
            button->setPushed(false);
        // Calling an empty std::function throws, and callers may pass none.
        if (closed)
            closed();
    });
    // The rectangle is the anchor's whole area in its own coordinates, hence the origin at 0, 0.
    popover->presentPopoverFromRect(
        QRectF(QPointF(0, 0), QSizeF(anchor->size())), anchor, qxarrow::kBelow, true);
    return controller;
}
