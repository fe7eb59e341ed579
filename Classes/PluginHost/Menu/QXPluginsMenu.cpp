/*
 * Builds the plug-in rows as a plain QMenu or a styled menu and carries a chosen row through to a
 * new image layer. Both menus follow one tag list, and a click stores the row's position for its
 * document before handing over, because the document calls back with just the tag. From there the
 * path is resolved, the user's agreement checked, the image exported, the plug-in run on a
 * temporary file and that file loaded as a layer. A step that stops the run once the file exists
 * also deletes it and ends the progress overlay if that is showing.
 */
#include "Classes/PluginHost/Menu/QXPluginsMenu.h"

#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/PluginHost/QXPSFilterLauncher.h"
#include "Classes/PluginHost/QXPSPluginsHelper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXRunLoop.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "Platform/UI/QXWorkspace.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <map>

using H = QXPSPluginsHelper;

namespace {

// Which recent or other plug-in a row meant, from the click until its run starts.
struct Selection {
    // -1 means that no row was chosen; the range checks in launchPluginForMenuItem then end the
    // call without a run.
    qint64 recent = -1;
    qint64 other = -1;
};
// Keyed by the document's address without owning the document. An entry is erased when a menu is
// built for it and when a run picks its choice up. No lock guards the map, which is one reason to
// stay on the main thread.
std::map<const QXDocument*, Selection>& selections()
{
    static std::map<const QXDocument*, Selection> map;
    return map;
}

// An empty function means the message box is shown. Returning a reference lets the setter replace
// the stored function in place.
std::function<bool(const QString&)>& confirmationHandler()
{
    static std::function<bool(const QString&)> handler;
    return handler;
}

std::function<std::optional<QString>(QWidget*)>& openPanelHandler()
{
    static std::function<std::optional<QString>(QWidget*)> handler;
    return handler;
}

// The texts mark their gap with "%@", which QString::arg does not handle. The format is taken by
// value because replace changes it: "Discover %@" with "Abc" gives "Discover Abc".
QString fill(QString format, const QString& value)
{
    return format.replace(QStringLiteral("%@"), value);
}

// A document without an app state keeps its rows enabled, since there is no mode to rule them out.
bool rowsEnabled(const QXDocument& document)
{
    const auto state = const_cast<QXDocument&>(document).appState();
    return !state || QXPluginsMenu::isEnabledInMode(state->currentMode());
}

// Info that is no map, or lacks the key, gives an empty path, which launchPluginWithPath refuses.
QString pathOf(const QVariant& info)
{
    return info.toMap().value(H::PluginPathKey).toString();
}

QString nameOf(const QVariant& info)
{
    return info.toMap().value(H::PluginNameKey).toString();
}

// One row of the menu as the tag list has it: what it shows and what it runs.
struct Row {
    qint64 tag;
    QString title;
    // Stays -1 for rows that the tag alone identifies, such as "Open Plugin..." and the products.
    qint64 index = -1; // among the recent or other plug-ins
    bool separator = false;
    bool header = false;
};

// The rows of the "Other" part: "Open Plugin...", a separator when more follow, the plug-ins.
std::vector<Row> otherRows()
{
    std::vector<Row> rows {{H::OpenPluginTag, QXPluginsMenu::OpenPluginTitle}};
    const QVariantList others = H::otherPluginsInfo();
    if (!others.isEmpty())
        rows.push_back({QXPluginsMenu::SeparatorTag, {}, -1, true});
    // The index counts within otherPluginsInfo, not within these rows: the first plug-in has index
    // 0 although it is the third row, after "Open Plugin..." and the separator.
    for (qsizetype i = 0; i < others.size(); ++i)
        rows.push_back({H::OtherPluginsTag, nameOf(others[i]), i});
    return rows;
}

// The claimed temporary file: a fresh name in our private folder, made exclusively.
QString newTemporaryImagePath(const void* owner)
{
    const QString folder = qxfile::privateFolder(QStringLiteral("Zevrane2018-plugins"));
    if (folder.isEmpty())
        return {};
    // The owner's address and the processor time used so far make up the name; the exclusive open
    // below settles whether it is really unused.
    const QString path = QDir(folder).filePath(
        QString::asprintf("QuorBeckPlugin-%p-%li.tiff", owner, long(clock())));
    // O_EXCL makes the open fail when the name already exists, so another run's file is not
    // overwritten, and 0600 keeps the file to the current user. The descriptor is closed at once
    // because the image writer opens the path by itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

void showMissingProductAlert(QWidget* window, qint64 tag)
{
    const QString name = H::appNameForUIWhenMenuItem(quint64(tag)).value_or(QString());
    const QString link = H::webLinkForMenuItem(quint64(tag)).value_or(QString());
    // Buttons are numbered in list order, so 1 is "Discover". Without a link that button opens
    // nothing.
    QXAlert::beginSheetModalForWindow(window, fill(QXPluginsMenu::MissingProductFormat, name), QString(),
        {QStringLiteral("OK"), fill(QXPluginsMenu::DiscoverFormat, name)}, [link](int button) {
            if (button == 1 && !link.isEmpty())
                QXWorkspace::openLink(link);
        });
}

} // namespace

void QXPluginsMenu::registerWithDocument()
{
    // The launcher receives only the tag, which is why the row's index has to wait in
    // selections().
    QXDocument::setPluginLauncher(
        [](QXDocument& document, qint64 tag) { QXPluginsMenu::launchPluginForMenuItem(document, tag); });
    QXDocumentCommands::setPluginsMenuProvider([](QXMainModelProtocol& model, qint64 type) -> std::shared_ptr<QXSuperMenu> {
        auto* document = dynamic_cast<QXDocument*>(&model);
        // Type 1 is the styled menu; for another type, or a model that is no QXDocument, there is
        // no menu to give.
        if (!document || type != 1)
            return nullptr;
        return superMenu(std::static_pointer_cast<QXDocument>(document->shared_from_this()));
    });
    QXDocumentCommands::setPluginMenuTagsProvider([] { return pluginMenuTags(); });
}

QList<qint64> QXPluginsMenu::pluginMenuTags()
{
    // One list drives both menus, so a new row is added here once. The recent and other tags are
    // placeholders that the builders expand into a row for each plug-in.
    QList<qint64> tags {1301, SeparatorTag, 1302, 1306, 1307, 1303, 1304, 1305, SeparatorTag};
    // Without recent plug-ins their tag and its separator are left out, so the builders add no
    // empty group.
    if (!H::recentPluginsInfo().isEmpty())
        tags << H::RecentPluginsTag << SeparatorTag;
    tags << SeparatorTag << H::OtherPluginsTag;
    return tags;
}

bool QXPluginsMenu::isEnabledInMode(quint64 mode)
{
    return mode != QXModeLoad && mode != QXModeOnboarding && mode != QXModeHDRMerge;
}

void QXPluginsMenu::fillMenu(QMenu* menu, const std::shared_ptr<QXDocument>& document)
{
    menu->clear();
    // The rows hold the document weakly: a menu that outlives it must not keep it alive.
    std::weak_ptr<QXDocument> weak = document;
    const auto addRow = [weak](QMenu* into, const Row& row) {
        if (row.separator) {
            into->addSeparator();
            return;
        }
        QAction* item = into->addAction(row.title);
        qxmenu::setTag(item, row.tag);
        QObject::connect(item, &QAction::triggered, item,
            whileAlive(weak, [row](const auto& strong) { launchPlugin(strong, row.tag, row.index); }));
    };
    // A choice left from an earlier menu is dropped, because its index may no longer fit the lists
    // read now.
    selections().erase(document.get());
    for (const qint64 tag : pluginMenuTags()) {
        if (tag == SeparatorTag) {
            menu->addSeparator();
        } else if (tag == H::RecentPluginsTag) {
            const QVariantList recent = H::recentPluginsInfo();
            for (qsizetype i = 0; i < recent.size(); ++i)
                addRow(menu, {tag, nameOf(recent[i]), i});
        } else if (tag == H::OtherPluginsTag) {
            QMenu* other = menu->addMenu(OtherTitle);
            qxmenu::setTag(other->menuAction(), tag);
            for (const Row& row : otherRows())
                addRow(other, row);
        } else {
            // A tag without a known name still gets its row, with an empty title.
            addRow(menu, {tag, H::appNameForUIWhenMenuItem(quint64(tag)).value_or(QString())});
        }
    }
    // Validated when it opens, as the document's menu validation does.
    const auto validate = [menu, weak] {
        const auto strong = weak.lock();
        const bool enabled = strong && rowsEnabled(*strong);
        // The "Other" entry is one of these actions, so disabling it also closes the way to the
        // rows in its submenu.
        for (QAction* item : menu->actions())
            item->setEnabled(enabled);
    };
    // Run once now so that the states are right even before the menu is first opened.
    validate();
    QObject::connect(menu, &QMenu::aboutToShow, menu, validate);
}

std::shared_ptr<QXSuperMenu> QXPluginsMenu::superMenu(const std::shared_ptr<QXDocument>& document)
{
    auto menu = std::make_shared<QXASuperMenu>();
    std::weak_ptr<QXDocument> weak = document;
    // Answers false once the document is gone, so a menu still on screen offers nothing to run.
    const auto validator = [weak](QXSuperMenuItem&) {
        const auto strong = weak.lock();
        return strong && rowsEnabled(*strong);
    };
    const auto addRow = [&](const Row& row) {
        if (row.separator) {
            menu->addItem(QXSuperMenuItem::separatorItem());
            return;
        }
        auto item = std::make_shared<QXAppStyleMenuItem>(row.title);
        item->setTag(row.tag);
        // A header only labels the rows under it, so it gets neither a validator nor an action.
        if (row.header) {
            item->setEnabled(false);
        } else {
            item->setValidator(validator);
            item->setAction(whileAlive(weak,
                [row](const auto& strong, QXSuperMenuItem&) { launchPlugin(strong, row.tag, row.index); }));
        }
        menu->addItem(item);
    };
    // As in fillMenu, building the rows anew makes a stored index meaningless.
    selections().erase(document.get());
    addRow({0, PluginsTitle, -1, false, true});
    addRow({SeparatorTag, {}, -1, true});
    for (const qint64 tag : pluginMenuTags()) {
        if (tag == SeparatorTag) {
            addRow({tag, {}, -1, true});
        } else if (tag == H::RecentPluginsTag) {
            const QVariantList recent = H::recentPluginsInfo();
            for (qsizetype i = 0; i < recent.size(); ++i)
                addRow({tag, nameOf(recent[i]), i});
        } else if (tag == H::OtherPluginsTag) {
            // A popover menu has no submenus: "Other" heads its rows in place.
            addRow({tag, OtherTitle, -1, false, true});
            for (const Row& row : otherRows())
                addRow(row);
        } else {
            addRow({tag, H::appNameForUIWhenMenuItem(quint64(tag)).value_or(QString())});
        }
    }
    return menu;
}

void QXPluginsMenu::launchPlugin(const std::shared_ptr<QXDocument>& document, qint64 tag, qint64 index)
{
    // The choice must be stored before the document is called below, since it cannot be passed
    // along. Product rows and "Open Plugin..." store no index; their tag says enough.
    Selection& selection = selections()[document.get()];
    if (tag == H::RecentPluginsTag)
        selection.recent = index;
    else if (tag == H::OtherPluginsTag)
        selection.other = index;
    document->applyChangesBeforeAction(QXDocument::ActionLaunchPlugin, tag);
}

void QXPluginsMenu::launchPluginForMenuItem(QXDocument& document, qint64 tag)
{
    // Copied and then erased, so one click serves one run. If nothing was stored, the lookup makes
    // an entry with -1 in both fields, and the checks below refuse it.
    const Selection selection = selections()[&document];
    selections().erase(&document);
    if (tag == H::OtherPluginsTag) {
        const QVariantList others = H::otherPluginsInfo();
        // The list is read again here and may have shrunk since the click. With two plug-ins left,
        // a stored index of 2 is out of range and nothing runs.
        if (selection.other < 0 || selection.other >= others.size())
            return;
        const QVariantMap info = others[selection.other].toMap();
        // This happens before the user is asked to confirm the run, and declining does not take it
        // back here.
        H::saveToRecentPluginInfo(info);
        launchPluginWithPath(document, pathOf(info), nameOf(info));
    } else if (tag == H::RecentPluginsTag) {
        const QVariantList recent = H::recentPluginsInfo();
        if (selection.recent < 0 || selection.recent >= recent.size())
            return;
        launchPluginWithPath(document, pathOf(recent[selection.recent]), nameOf(recent[selection.recent]));
    } else if (tag == H::OpenPluginTag) {
        std::optional<QString> picked;
        // A set handler replaces the panel completely; its empty answer counts as a cancelled
        // panel.
        if (openPanelHandler()) {
            picked = openPanelHandler()(document.windowForSheet());
        } else {
            QFileDialog panel(document.windowForSheet());
            panel.setOption(QFileDialog::DontUseNativeDialog);
            // A bundle is a folder ending in ".plugin".
            panel.setFileMode(QFileDialog::Directory);
            panel.setOption(QFileDialog::ShowDirsOnly);
            panel.setNameFilter(QStringLiteral("Plug-ins (*.plugin)"));
            if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty())
                picked = panel.selectedFiles().first();
        }
        // A folder panel can return a folder of another kind, so the ending is checked again. Case
        // does not matter: "Foo.PLUGIN" passes.
        if (!picked || QFileInfo(*picked).suffix().compare(H::PluginExtension, Qt::CaseInsensitive) != 0)
            return;
        const auto info = H::saveToRecentPluginAtPath(*picked);
        // Called even when the line above gave no info; in that case the picked plug-in is not
        // launched.
        H::saveToOtherPluginAtPath(*picked);
        if (info)
            launchPluginWithPath(document, pathOf(*info), nameOf(*info));
    } else {
        const auto path = H::pluginPathForMenuItem(quint64(tag));
        // No path means the product was not found, so the user gets the alert instead of a run.
        if (!path) {
            showMissingProductAlert(document.windowForSheet(), tag);
            return;
        }
        // Reported before the confirmation, so the event also counts runs that the user then
        // declines.
        fireEvent(QXEditImageScreenAction::usedPlugin(H::appNameForUIWhenMenuItem(quint64(tag)).value_or(QString())));
        launchPluginWithPath(document, path, H::newTextureLayerNameForMenuItem(quint64(tag)));
    }
}

QString QXPluginsMenu::layerNameForPlugin(const QString& path, const std::optional<QString>& name)
{
    // The fallback strips only the last ending: "/x/My.Tool.plugin" gives "My.Tool layer". A given
    // name such as "Blur..." becomes "Blur layer".
    QString base = name && !name->isEmpty() ? *name : QFileInfo(path).completeBaseName();
    return base.remove(QStringLiteral("...")) + LayerSuffix;
}

void QXPluginsMenu::launchPluginWithPath(
    QXDocument& document, const std::optional<QString>& path, const std::optional<QString>& layerName)
{
    // Without a processor there is no image to export, so this is checked before the user is asked
    // anything.
    const auto processor = document.imageProcessor();
    if (!path || path->isEmpty() || !processor)
        return;
    // Asked before the export, so declining costs no rendering.
    if (!confirmPluginAtPath(*path, document.windowForSheet()))
        return;
    const QString name = layerNameForPlugin(*path, layerName);
    std::weak_ptr<QXDocument> weak = std::static_pointer_cast<QXDocument>(document.shared_from_this());
    // The image is rendered at its full size in sRGB with 8 bits per channel and arrives through a
    // callback. The callback holds the document weakly, as it may be closed in the meantime.
    document.generateImageForExport(
        [weak, pluginPath = *path, name](QImage image) {
            if (image.isNull())
                return;
            // The run shows an overlay and touches the document, so it is moved to the main
            // thread, and it starts only after this callback has returned.
            qxdispatch::asyncMain(whileAlive(weak, [pluginPath, name, image](const auto& strong) {
                launchPluginAtPath(*strong, pluginPath, image, name);
            }));
        },
        processor->imageSize(), QXImageColorSpaceSRGB, 8);
}

void QXPluginsMenu::launchPluginAtPath(
    QXDocument& document, const QString& path, const QImage& image, const QString& newLayerName)
{
    // This one path serves both ways: the plug-in's input is written to it, and after a successful
    // run the new layer's texture is loaded from it.
    const QString temporary = newTemporaryImagePath(&document);
    if (temporary.isEmpty()) {
        QXLOG(QStringLiteral("No private folder for the plug-in's image"));
        return;
    }
    if (!QXImageDestination::writeToFile(image, temporary, QXImageDestination::TypeTIFF, {})) {
        QXLOG(QStringLiteral("!writeToFile(%1)").arg(temporary));
        // The file was already created when its name was claimed, so it has to go even if nothing
        // was written.
        H::removeTempPluginImgAtPath(temporary);
        return;
    }
    // Name and EXIF data come from the original image's file, not from the temporary TIFF just
    // written.
    const QByteArray exif = QXImageUtils::exifDataForImageAtPath(document.originalImagePath());
    const QString originalName = document.originalImageName();
    QWidget* window = document.windowForSheet();
    // The plug-in runs in its helper while the editor keeps drawing under the overlay.
    QXProgress::beginProgressForWindow(window, AddingLayerTitle);
    // An empty original name is passed as no name at all, so the helper gets either a real name or
    // none.
    const bool filtered = H::launchPlugin(
        path, temporary, originalName.isEmpty() ? std::nullopt : std::optional<QString>(originalName), exif);
    if (!filtered) {
        QXProgress::endProgressForWindow(window);
        H::removeTempPluginImgAtPath(temporary);
        return;
    }
    // On success the overlay stays up and the file stays in place; addResultLayer takes over both
    // and must end them on each of its paths.
    addResultLayer(document, temporary, newLayerName);
}

void QXPluginsMenu::addResultLayer(QXDocument& document, const QString& temporary, const QString& newLayerName)
{
    QWidget* window = document.windowForSheet();
    const auto history = document.historyManager();
    const auto processor = document.imageProcessor();
    // Nothing has been registered yet, so only the overlay and the file need clearing up.
    if (!history || !processor) {
        QXProgress::endProgressForWindow(window);
        H::removeTempPluginImgAtPath(temporary);
        return;
    }
    // Pending edits are saved as their own state first, so that undoing the plug-in's layer does
    // not take them back as well.
    history->saveCurrentSatateIfNeaded();
    std::weak_ptr<QXDocument> weak = std::static_pointer_cast<QXDocument>(document.shared_from_this());
    // On the next pass, once the saved state's registration has opened the history again.
    qxrunloop::performOnNextPass([weak, history, processor, temporary, newLayerName, window] {
        // From here until apply or cancel the changes are collected as one temporary step. Its
        // name is registered first, because registration is switched off right after.
        history->startTemporaryHistoryMode();
        history->registerHistoryWithActionName(fill(NewImageLayerFormat, newLayerName), std::nullopt);
        // Creating, naming and filling the layer would otherwise register steps of their own.
        history->setDisableHistoryRegistration(true);
        // Above the active layer; a nested active layer puts it on top of the stack.
        const qsizetype active = processor->indexOfLayer(processor->activeIPLayer());
        // An active layer at index 2 gives 3, directly above it. With no match and five layers the
        // index is 5, the top.
        const quint64 index = active < 0 ? quint64(processor->layers().size()) : quint64(active + 1);
        const auto layer = processor->createLayerAtIndex(index);
        // Registration must be switched on again on this path too, or later edits would leave no
        // history.
        if (!layer) {
            history->setDisableHistoryRegistration(false);
            history->cancelTemporaryHistory();
            QXProgress::endProgressForWindow(window);
            H::removeTempPluginImgAtPath(temporary);
            return;
        }
        layer->setName(newLayerName);
        // The closure keeps the history, the processor and the layer until loading is done, so the
        // temporary step can be closed whenever the answer comes.
        layer->setTextureFromURL(temporary, [weak, history, processor, layer, temporary, window](bool success, int error) {
            layer->setTextureScaleMode(1);
            if (success) {
                // Still inside the step: activating the new layer is no step of its own.
                processor->setActiveLayer(layer);
                // Registration opens before the step is applied, but after the layer was
                // activated; swapping these lines would record the activation.
                history->setDisableHistoryRegistration(false);
                history->applyTemporaryHistory();
            } else {
                history->setDisableHistoryRegistration(false);
                history->cancelTemporaryHistory();
                const QString file = QFileInfo(temporary).fileName();
                // Error 1 names the file that could not be opened; other errors show the general
                // alert texts of type 0.
                QXAlert::beginSheetModalForWindow(window,
                    error == 1 ? fill(CannotOpenFormat, file) : KRCommon::messageTextForAlertType(0).value_or(QString()),
                    error == 1 ? CannotOpenInfo : KRCommon::informativeTextForAlertType(0).value_or(QString()),
                    {QStringLiteral("OK")});
            }
            // Comes after both outcomes: the texture has been loaded or given up by now, so the
            // file is no longer needed.
            QXProgress::endProgressForWindow(window);
            H::removeTempPluginImgAtPath(temporary);
        });
    });
}

void QXPluginsMenu::setConfirmationHandler(std::function<bool(const QString&)> handler)
{
    confirmationHandler() = std::move(handler);
}

void QXPluginsMenu::setOpenPanelHandler(std::function<std::optional<QString>(QWidget*)> handler)
{
    openPanelHandler() = std::move(handler);
}

bool QXPluginsMenu::confirmPluginAtPath(const QString& path, QWidget* window)
{
    // A bundle without a runnable file is refused without a question, since there would be nothing
    // to agree to.
    const QString library = QXPSFilterLauncher::executablePathForPluginPath(path);
    if (library.isEmpty()) {
        QXLOG(QStringLiteral("%1 names no library to run").arg(path));
        return false;
    }
    const QString identity = QXPSFilterLauncher::fileIdentity(library);
    auto& defaults = QXUserDefaults::standard();
    QVariantMap confirmed = defaults.value(ConfirmedPluginsKey).toMap();
    // Agreement is kept for each bundle path with its library's identity. A changed library gives
    // another identity and brings the question back; an empty identity never matches, so that case
    // is asked each time.
    if (!identity.isEmpty() && confirmed.value(path).toString() == identity)
        return true;
    bool agreed = false;
    if (confirmationHandler()) {
        agreed = confirmationHandler()(path);
    } else {
        QMessageBox box(QMessageBox::Warning, ConfirmTitle,
            ConfirmFormat.arg(QFileInfo(path).completeBaseName(), QDir::toNativeSeparators(library)), QMessageBox::NoButton,
            window);
        QPushButton* run = box.addButton(RunButtonTitle, QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        // Cancel is the default, so pressing Enter without reading does not start the plug-in.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        agreed = box.clickedButton() == run;
    }
    if (!agreed)
        return false;
    // What is stored is the identity read before the question, so the agreement belongs to the
    // file as it was when the user was asked.
    confirmed.insert(path, identity);
    defaults.setValue(ConfirmedPluginsKey, confirmed);
    defaults.synchronize();
    return true;
}
