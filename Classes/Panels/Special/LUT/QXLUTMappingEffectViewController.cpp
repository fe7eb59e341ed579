/*
 * Lets the user pick a LUT file for the effect from a menu of recent and built-in files or from an
 * open panel, beside four parameter sliders. Each choice ends in selectLutWithPath(), which checks
 * the file, copies it into the history and stores its path in the texture parameter; hovering over
 * an entry takes the same route without those checks. The parameter's optional data is what the
 * button title is refreshed from. The recent list and last location live in a property list file
 * that is read afresh on each use, while the menu is cached and dropped when its content may be
 * out of date.
 */
#include "Classes/Panels/Special/LUT/QXLUTMappingEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Special/Common/QXHistoryCopy.h"
#include "Classes/Panels/Special/Common/QXOpenFilePanel.h"
#include "Classes/Panels/Special/Common/QXTemporaryHistoryMenu.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuGeometry.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "Platform/UI/QXWorkspace.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "ravx/effects/LutFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

namespace {
constexpr int kButtonRow = 26;
constexpr int kSliderRow = 38;

// Only the last suffix is removed: "film.v2.cube" becomes "film.v2".
QString baseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// A recent path is used only while it names a LUT file of one of our kinds.
bool isUsableLutPath(const QString& path)
{
    const QFileInfo info(path);
    // The suffix is lowered before the lookup, so a file with an upper-case extension is accepted
    // as well.
    return info.isAbsolute() && info.isFile()
        && QXLUTMappingEffectViewController::kLutExtensions.contains(info.suffix().toLower());
}

// Gives a snapshot of the file names in a folder, hidden ones included, to compare before and
// after previews. A folder that does not exist gives an empty set.
QSet<QString> resourceNames(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}
} // namespace

QXLUTMappingEffectViewController::QXLUTMappingEffectViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
{ }

QXLUTMappingEffectViewController::~QXLUTMappingEffectViewController() = default;

QSizeF QXLUTMappingEffectViewController::preferredContentSize() const
{
    // Our sliders carry their title above the track (38-point rows).
    return { 0, double(kButtonRow + 4 * kSliderRow + 12) };
}

void QXLUTMappingEffectViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 8);
    m_chooseLutButton = new QXAbstractButton(this);
    m_chooseLutButton->setFixedHeight(kButtonRow - 4);
    connect(m_chooseLutButton, &QAbstractButton::clicked, this, [this] {
        // The button stays pushed while the menu is open; the handler given to the menu in
        // chooseLutMenu() releases it.
        m_chooseLutButton->setPushed(true);
        onChooseLut();
    });
    column->addWidget(m_chooseLutButton);
    const auto container = [this, column] {
        auto* c = new QXContainer(this);
        c->setFixedHeight(kSliderRow);
        column->addWidget(c);
        return c;
    };
    m_amountContainer = container();
    m_zoomContainer = container();
    m_contrastContainer = container();
    m_saturationContainer = container();
    configureView();
}

void QXLUTMappingEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXCustomEffectViewController::setViewModel(viewModel);
    const auto effect = viewModel ? viewModel->effect() : nullptr;
    // configureView() records the effect it was built for, so a new view model around the same
    // effect keeps its sliders and menu. For another effect the menu goes first, because its ticks
    // were set from the old selection.
    if (effect.get() != m_configuredEffect) {
        m_chooseLutMenu.reset();
        configureView();
    }
}

void QXLUTMappingEffectViewController::configureView()
{
    // setViewModel() can come before the view is loaded. Nothing is recorded then, and
    // viewDidLoad() calls this again once the containers exist.
    if (!isViewLoaded() || !m_amountContainer)
        return;
    const auto model = viewModel();
    m_configuredEffect = model ? model->effect().get() : nullptr;
    configureContainer(m_amountContainer, QStringLiteral("Amount"));
    configureContainer(m_zoomContainer, QStringLiteral("Zoom"));
    configureContainer(m_contrastContainer, QStringLiteral("Contrast"));
    configureContainer(m_saturationContainer, QStringLiteral("Saturation"));
    // The controller may be missing or of another kind, and its slider may be null; in each case
    // the track just keeps its normal look.
    if (auto* saturation
        = dynamic_cast<QXContinuousParamViewController*>(paramViewControllerForIdentifier(QStringLiteral("Saturation")));
        saturation && saturation->sliderView()) {
        static const QList<QPair<double, const char*>> stops { { 0, "#3b3b3b" }, { 0.33, "#313831" },
            { 0.56, "#8db94b" }, { 0.76, "#2d18d3" }, { 0.89, "#c81bab" }, { 1, "#ea0b12" } };
        QGradientStops gradient;
        for (const auto& [position, colour] : stops)
            gradient << QGradientStop(position, QColor(QString::fromLatin1(colour)));
        saturation->sliderView()->setTrackGradient(gradient);
    }
    updateUI();
}

std::shared_ptr<QXIPParameter> QXLUTMappingEffectViewController::textureParameter()
{
    return paramDict().value(kTextureParameter);
}

std::shared_ptr<QXHistoryManagerProtocol> QXLUTMappingEffectViewController::historyManager()
{
    const auto model = viewModel();
    // The layer's own history comes before the document's. Callers must expect null when neither
    // is available.
    if (const auto layer = model ? model->layer() : nullptr)
        if (auto history = layer->historyManager())
            return history;
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    return document ? document->historyManager() : nullptr;
}

void QXLUTMappingEffectViewController::updateUI()
{
    const auto parameter = textureParameter();
    const auto data = parameter ? parameter->optionalData() : nullptr;
    // Missing data becomes an empty map, so the path is cleared and the button falls back to its
    // default title without a separate branch.
    const QVariantMap info = data ? data->toMap() : QVariantMap {};
    m_selectedLutPath = info.value(QXIPParameter::kQXParameterOptionalDataPathKey).toString();
    // fileName() drops any folder part, so a stored "/luts/Warm" is shown as "Warm".
    const QString name = QFileInfo(info.value(QXIPParameter::kQXParameterOptionalDataOrigFileNameKey).toString()).fileName();
    if (m_chooseLutButton)
        m_chooseLutButton->setText(name.isEmpty() ? QXSLocalization::localizedStringForKey(kChooseLutTitle) : name);
}

void QXLUTMappingEffectViewController::effectViewModelEffectParameterDidChange(QXEffectViewModel* model, const QVariantMap& info)
{
    QXCustomEffectViewController::effectViewModelEffectParameterDidChange(model, info);
    updateUI();
}

void QXLUTMappingEffectViewController::effectViewModelEffectDidResetParams(QXEffectViewModel*)
{
    if (auto* zoom = dynamic_cast<QXContinuousParamViewController*>(paramViewControllerForIdentifier(QStringLiteral("Zoom")));
        zoom && zoom->sliderView())
        zoom->sliderView()->setHidesValueAtDefault(true);
    m_selectedLutPath.clear();
    // The cached menu still ticks the entry chosen before the reset, so it has to be built again.
    m_chooseLutMenu.reset();
    updateUI();
}

// ---- choosing

void QXLUTMappingEffectViewController::showCannotOpenAlert(const QString& path, const QString& reason)
{
    QXAlert::beginSheetModalForWindow(window(),
        QXSLocalization::localizedStringForKey(QStringLiteral("The LUT file \"%1\" could not be opened.")).arg(QFileInfo(path).fileName()),
        reason, { QXSLocalization::localizedStringForKey(QStringLiteral("OK")) });
}

// Applies a LUT file to the texture parameter and tells whether the parameter took it. With
// validateMenu the choice is final: the file is read, copied into the history and added to the
// recent list. Without it, as in previewLut(), only the parameter and the button title change,
// which leaves the recent list and the open menu alone. An empty path or a missing parameter
// returns false at once.
bool QXLUTMappingEffectViewController::selectLutWithPath(const QString& path, bool validateMenu)
{
    const auto parameter = textureParameter();
    if (!parameter || path.isEmpty())
        return false;
    if (validateMenu) {
        // The file is read through the engine's bounded reader before anything changes, so a
        // damaged table leaves the layer, the history and the menu as they were.
        std::string why;
        if (!ravx::LutFile::read(QFile::encodeName(path).toStdString(), &why)) {
            showCannotOpenAlert(path, QString::fromStdString(why));
            return false;
        }
        // Having no history is not an error: the copy is skipped and the choice goes on. Only a
        // copy that fails stops it.
        if (const auto history = historyManager()) {
            if (!qxhistorycopy::copyOfFile(*history, path)) {
                showCannotOpenAlert(path,
                    QXSLocalization::localizedStringForKey(QStringLiteral("It cannot be copied into the document's history.")));
                return false;
            }
        }
    }
    // For "/luts/Warm.cube" the map holds the full path and the name "Warm"; updateUI() reads both
    // back under the same keys.
    const QVariantMap data { { QXIPParameter::kQXParameterOptionalDataPathKey, path },
        { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, baseName(path) } };
    const bool used = parameter->setOptionalData(data, QXIPParameter::OptionalDataFileInfo);
    if (m_chooseLutButton)
        m_chooseLutButton->setText(baseName(path));
    // A path the parameter refused must not enter the recent list. Dropping the menu makes the
    // next opening show the new order and tick.
    if (validateMenu && used) {
        m_selectedLutPath = path;
        addRecentLutPath(path);
        m_chooseLutMenu.reset();
    }
    return used;
}

void QXLUTMappingEffectViewController::previewLut(const QString& path)
{
    // The preview is rendered from a copy in the history; the copies of entries that are not
    // chosen go again when the menu is done (removePreviewCopies).
    if (!m_resourcesBeforePreview)
        if (const auto history = historyManager())
            m_resourcesBeforePreview = resourceNames(history->resourcesPath());
    if (!m_previewedPaths.contains(path))
        m_previewedPaths << path;
    selectLutWithPath(path, false);
}

void QXLUTMappingEffectViewController::removePreviewCopies()
{
    const auto history = historyManager();
    // Both records are moved to locals and cleared before any return, so the next session starts
    // with a new snapshot even when there is nothing to clean up.
    const auto before = m_resourcesBeforePreview;
    const QStringList previewed = m_previewedPaths;
    m_resourcesBeforePreview.reset();
    m_previewedPaths.clear();
    if (!history || !before)
        return;
    const auto parameter = textureParameter();
    const auto data = parameter ? parameter->optionalData() : nullptr;
    // The path the parameter holds at this point is the one in use, so its copy has to stay.
    const QString kept = data ? data->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString() : QString();
    const QSet<QString> now = resourceNames(history->resourcesPath());
    // Suppose the folder held {a} before and holds {a, b, c} now, with previewed paths P and Q
    // copied to b and c. If Q is kept, P matches b, which is deleted, and c stays. Names from the
    // snapshot are passed over even when a preview maps to them, as they were there before the
    // menu opened.
    for (const QString& path : previewed) {
        if (path == kept)
            continue;
        // Only files that are still where the preview put them: asking for a missing copy
        // would make it again.
        for (const QString& name : now) {
            if (before->contains(name))
                continue;
            const auto copy = history->cachedPathForTextureWithPath(path);
            if (copy && QFileInfo(*copy).fileName() == name) {
                history->deleteTextureWithName(name);
                break;
            }
        }
    }
}

void QXLUTMappingEffectViewController::onChooseLut()
{
    if (m_chooseLutButton)
        chooseLutMenu()->show(m_chooseLutButton);
}

QFileDialog* QXLUTMappingEffectViewController::loadLutFileAction()
{
    const QString last = recentLutProperties().value(kQXLUTMappingParamDirURLKey).toString();
    QPointer<QXLUTMappingEffectViewController> guard(this);
    return qxopenfilepanel::beginSheet(this,
        QXSLocalization::localizedStringForKey(QStringLiteral("Load Custom LUT File")), kLutExtensions,
        qxopenfilepanel::startDirectoryForLocation(last),
        whileAlive(guard, [](auto* self, std::optional<QString> path) {
            // An empty optional means no file was picked, so neither the selection nor the stored
            // location changes.
            if (!path)
                return;
            self->m_recentLutSelected = true;
            self->selectLutWithPath(*path);
            // The properties are read only after selectLutWithPath(), which may have written a new
            // recent path. A map read earlier would overwrite that entry when it is saved here.
            QVariantMap properties = recentLutProperties();
            properties.insert(kQXLUTMappingParamDirURLKey, *path);
            setRecentLutProperties(properties);
        }));
}

bool QXLUTMappingEffectViewController::downloadLutFilesAction()
{
    const QVariant setting = QXUserDefaults::standard().value(kLutDownloadPageKey);
    // The default page is used only when no setting exists. A setting that is present but has
    // another scheme or no host is refused and logged, not replaced by the default.
    const QString page = setting.isValid() ? setting.toString() : kDefaultLutDownloadPage;
    const QUrl url(page);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        QXLOG(QStringLiteral("not opening the LUT download page %1: only https addresses are opened").arg(page));
        return false;
    }
    return QXWorkspace::openLink(url.toString());
}

void QXLUTMappingEffectViewController::recentLutSelectedAction(const QXSuperMenuItem& item)
{
    const QStringList paths = recentLutPaths();
    // The tag was given when the menu was built, while the list is read from the file again now,
    // so it may have become shorter; a tag outside it is ignored.
    if (item.tag() < 0 || item.tag() >= paths.size())
        return;
    m_recentLutSelected = true;
    selectLutWithPath(paths.at(item.tag()));
}

void QXLUTMappingEffectViewController::bundleLutSelectedAction(const QXSuperMenuItem& item)
{
    const QStringList paths = bundleLutPaths();
    if (item.tag() < 0 || item.tag() >= paths.size())
        return;
    // A built-in file also enters the recent list once chosen, so the same path can stand in both
    // sections. This flag makes the menu tick it in the section it was chosen from.
    m_recentLutSelected = false;
    selectLutWithPath(paths.at(item.tag()));
}

void QXLUTMappingEffectViewController::recentLutHighlightedAction(const QXSuperMenuItem& item)
{
    const QStringList paths = recentLutPaths();
    // Hovering goes through previewLut() and leaves m_recentLutSelected alone, so the tick's
    // section changes only with a real choice.
    if (item.tag() >= 0 && item.tag() < paths.size())
        previewLut(paths.at(item.tag()));
}

void QXLUTMappingEffectViewController::bundleLutHighlightedAction(const QXSuperMenuItem& item)
{
    const QStringList paths = bundleLutPaths();
    if (item.tag() >= 0 && item.tag() < paths.size())
        previewLut(paths.at(item.tag()));
}

// Returns the cached menu or builds a new one. The member is reset on a new effect, a parameter
// reset or a completed choice, and any other change to the entries needs the same reset to become
// visible.
std::shared_ptr<QXASuperMenu> QXLUTMappingEffectViewController::chooseLutMenu()
{
    if (m_chooseLutMenu)
        return m_chooseLutMenu;
    auto menu = std::make_shared<QXASuperMenu>();
    QXSuperMenuSettings& settings = menu->settings();
    settings.setArrowDirection(qxarrow::kBelow);
    QXSuperMenuItemSettings items = settings.menuItemSettings();
    items.setSeparatorLineWidth(2);
    items.setSeparatorHeight(12);
    items.setFontSize(13);
    settings.setMenuItemSettings(items);
    settings.setApplyOnMouseOver(true);
    QPointer<QXLUTMappingEffectViewController> guard(this);
    // This helper borrows local variables by reference, which holds because it is called only
    // while the menu is being built. The action it stores lives longer, so that one takes run by
    // value and reaches the panel through the guard.
    const auto command = [&](const QString& title, std::function<void(QXLUTMappingEffectViewController&)> run) {
        auto item = std::make_shared<QXAppStyleMenuItem>(QXSLocalization::localizedStringForKey(title));
        item->setSettings(settings.menuItemSettings());
        item->setAction(whileAlive(guard, [run](auto* self, QXSuperMenuItem&) { run(*self); }));
        menu->addItem(item);
    };
    command(QStringLiteral("Load Custom LUT File..."), [](auto& self) { self.loadLutFileAction(); });
    menu->addItem(QXSuperMenuItem::separatorItem());
    command(QStringLiteral("Download New LUT Files..."), [](auto& self) { self.downloadLutFilesAction(); });

    // Tags count from 0 in each section: with three recent files they run 0 to 2, and the first
    // built-in file is 0 again. The captured recent flag therefore has to select the handler, and
    // with it the list the tag belongs to.
    const auto entries = [&](const QStringList& paths, bool recent) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            auto item = std::make_shared<QXAppStyleMenuItem>(baseName(paths[i]));
            item->setSettings(settings.menuItemSettings());
            item->setTag(i);
            item->setRepresentedObject(paths[i]);
            item->setAction(whileAlive(guard, [recent](auto* self, QXSuperMenuItem& chosen) {
                recent ? self->recentLutSelectedAction(chosen) : self->bundleLutSelectedAction(chosen);
            }));
            item->setHighlightAction(whileAlive(guard, [recent](auto* self, QXSuperMenuItem& hovered) {
                recent ? self->recentLutHighlightedAction(hovered)
                       : self->bundleLutHighlightedAction(hovered);
            }));
            // Comparing the path alone would tick a file twice when it is listed in both sections.
            item->setState(m_recentLutSelected == recent && paths[i] == m_selectedLutPath ? QXSuperMenuItem::OnState
                                                                                             : QXSuperMenuItem::OffState);
            menu->addItem(item);
        }
    };
    // Files that have gone are dropped before the entries are made, so the menu never offers one.
    validateRecentLutPaths();
    const QStringList recents = recentLutPaths();
    if (!recents.isEmpty()) {
        menu->addItem(QXSuperMenuItem::separatorItem());
        auto header = std::make_shared<QXAppStyleMenuItem>(QXSLocalization::localizedStringForKey(QStringLiteral("RECENT LUTS")));
        QXSuperMenuItemSettings headerSettings = settings.menuItemSettings();
        headerSettings.setDisabledStateAlpha(1);
        headerSettings.setOffStateColor(QColor(QStringLiteral("#4b4b4b")));
        header->setSettings(headerSettings);
        // The header is only a label: it is disabled, and its validator answers false as well.
        // Full alpha in the disabled state keeps its text from fading.
        header->setEnabled(false);
        header->setValidator([](QXSuperMenuItem&) { return false; });
        menu->addItem(header);
        entries(recents, true);
    }
    const QStringList bundled = bundleLutPaths();
    if (!bundled.isEmpty()) {
        menu->addItem(QXSuperMenuItem::separatorItem());
        entries(bundled, false);
    }
    // The callbacks may run after the panel has gone, so each goes through the guard; the history
    // lookup then gives null. One callback releases the button, the other removes the copies that
    // previews left.
    qxtemporaryhistorymenu::prepare(
        *menu, [guard] { return guard ? guard->historyManager() : nullptr; },
        whileAlive(guard,
            [](auto* self) {
                if (self->m_chooseLutButton)
                    self->m_chooseLutButton->setPushed(false);
            }),
        whileAlive(guard, [](auto* self) { self->removePreviewCopies(); }));
    m_chooseLutMenu = menu;
    return menu;
}

// ---- the recent-LUTs file

QString QXLUTMappingEffectViewController::recentLutPlistPath()
{
    return qxfile::containerDirectory() + u'/' + kRecentLutsFileName;
}

// Reads the stored properties and keeps only what the panel can use, so callers need no type
// checks. A missing file or a top level that is not a map gives an empty result. Bad entries are
// dropped one by one: "a", an empty string, a number, "a" again and "b" leave "a" and "b", up to
// kMaxRecentLuts. Keys other than the two handled here are not carried over, so they vanish from
// the file at the next write.
QVariantMap QXLUTMappingEffectViewController::recentLutProperties()
{
    const auto value = QXPropertyList::readFile(recentLutPlistPath());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap stored = value->toMap();
    QVariantMap properties;
    QStringList paths;
    for (const QVariant& entry : stored.value(kQXLUTMappingRecentLutPathsKey).toList())
        if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty() && !paths.contains(entry.toString())
            && paths.size() < kMaxRecentLuts)
            paths << entry.toString();
    if (!paths.isEmpty())
        properties.insert(kQXLUTMappingRecentLutPathsKey, paths);
    const QVariant folder = stored.value(kQXLUTMappingParamDirURLKey);
    if (folder.typeId() == QMetaType::QString && !folder.toString().isEmpty())
        properties.insert(kQXLUTMappingParamDirURLKey, folder);
    return properties;
}

// Replaces the whole file, so callers start from recentLutProperties() and change one key; a map
// with only that key would lose the other. A failed write is logged and reported as false.
bool QXLUTMappingEffectViewController::setRecentLutProperties(const QVariantMap& properties)
{
    QXError error;
    if (QXPropertyList::writeFile(recentLutPlistPath(), properties, QXPropertyList::Format::Xml, &error))
        return true;
    QXLOG(QStringLiteral("cannot write %1: %2").arg(recentLutPlistPath(), error.localizedDescription()));
    return false;
}

QStringList QXLUTMappingEffectViewController::recentLutPaths()
{
    return recentLutProperties().value(kQXLUTMappingRecentLutPathsKey).toStringList();
}

void QXLUTMappingEffectViewController::addRecentLutPath(const QString& path)
{
    QVariantMap properties = recentLutProperties();
    QStringList paths = properties.value(kQXLUTMappingRecentLutPathsKey).toStringList();
    // Removing the path first moves a known file to the front instead of listing it twice. If the
    // limit were 3, adding d to [a, b, c] would give [d, a, b], and adding c would give [c, a, b].
    paths.removeAll(path);
    while (paths.size() >= kMaxRecentLuts)
        paths.removeLast();
    paths.prepend(path);
    properties.insert(kQXLUTMappingRecentLutPathsKey, paths);
    setRecentLutProperties(properties);
}

void QXLUTMappingEffectViewController::validateRecentLutPaths()
{
    QVariantMap properties = recentLutProperties();
    const QStringList paths = properties.value(kQXLUTMappingRecentLutPathsKey).toStringList();
    QStringList kept;
    for (const QString& path : paths)
        if (isUsableLutPath(path))
            kept << path;
    // The file is written only if an entry was dropped, so building a menu normally causes no
    // write. The order of the remaining paths is kept.
    if (kept == paths)
        return;
    properties.insert(kQXLUTMappingRecentLutPathsKey, kept);
    setRecentLutProperties(properties);
}

// Lists the LUT files that come with the engine. The result is shared by all panels for the life
// of the process, and the mutex covers both the check and the filling.
QStringList QXLUTMappingEffectViewController::bundleLutPaths()
{
    static std::mutex mutex;
    static std::optional<QStringList> held;
    std::lock_guard lock(mutex);
    if (!held) {
        QStringList paths;
        for (const std::string& path : ravx::LutFile::builtinLutPaths())
            paths << QFile::decodeName(QByteArray::fromStdString(path));
        // An empty result is not stored, so a later call looks again instead of keeping the
        // section empty until the program ends.
        if (!paths.isEmpty())
            held = paths;
        return paths;
    }
    return *held;
}
