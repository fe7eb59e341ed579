/*
 * Builds the lists of sharing and export targets and the menu actions that run them. The lists sit
 * in one static state, are filled at the first request and keep their objects until a reset, so
 * closures set on an object hold for each menu that shows it. A run asks the object's prepare
 * closure for file paths; the callback it is given performs the sharing and then runs the
 * completion. Access to the desktop goes through a set of functions that tests can replace.
 */
#include "Frameworks/QXServices/UI/Sharing/QXShareManager.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace {

// The registered list survives a reset, and the sharing list is filled from it again. The two
// flags tell a list that was built and came out empty from one not built yet.
struct State {
    std::optional<QXShareManager::Desktop> testDesktop;
    std::vector<std::shared_ptr<QXSharingObject>> shareObjects;
    std::vector<std::shared_ptr<QXSharingObject>> registered;
    std::vector<std::shared_ptr<QXSharingObject>> exportObjects;
    bool built = false;
    bool exportBuilt = false;
};

State& state()
{
    static State s;
    return s;
}

QString localized(const char* text)
{
    return QXSLocalization::localizedStringForKey(QString::fromUtf8(text));
}

// Blocks for up to two seconds. A tool that cannot start, does not answer in time, fails or prints
// nothing counts as no mail program.
bool defaultHasMailProgram()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(2000))
        return false;
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

// Desktop entries that open TIFF files: the "Name" and the "Exec" line.
std::vector<std::pair<QString, QString>> defaultTiffApplications()
{
    std::vector<std::pair<QString, QString>> found;
    QStringList seen;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        for (const QFileInfo& entry : QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
            // The first entry with a given file name wins, and the user's own folder is listed
            // before the system ones. The name is noted before the checks below, so a user's entry
            // with NoDisplay also hides the system entry of the same name.
            if (seen.contains(entry.fileName()))
                continue;
            seen << entry.fileName();
            QSettings desktop(entry.filePath(), QSettings::IniFormat);
            desktop.beginGroup(QStringLiteral("Desktop Entry"));
            const QStringList types = desktop.value(QStringLiteral("MimeType")).toString().split(QChar(';'));
            if (!types.contains(QStringLiteral("image/tiff")) || desktop.value(QStringLiteral("NoDisplay")).toBool())
                continue;
            const QString name = desktop.value(QStringLiteral("Name")).toString();
            const QString exec = desktop.value(QStringLiteral("Exec")).toString();
            if (!name.isEmpty() && !exec.isEmpty())
                found.emplace_back(name, exec);
        }
    }
    return found;
}

bool defaultLaunch(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString defaultChooseFolder()
{
    return QFileDialog::getExistingDirectory(nullptr, localized("Save to Folder"), QDir::homePath(),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

// Looked up again at each use, also inside the perform closures, so a test desktop set after the
// lists were built still receives their launches.
QXShareManager::Desktop desktop()
{
    if (state().testDesktop)
        return *state().testDesktop;
    return {defaultHasMailProgram, defaultTiffApplications, defaultLaunch, defaultChooseFolder};
}

// An Exec line with its file codes filled with the path; other codes dropped.
std::pair<QString, QStringList> commandFor(const QString& exec, const QString& path)
{
    // The first part is the program, the rest are arguments. For "viewer --new %f" and /tmp/a.tif
    // this gives viewer with --new and /tmp/a.tif; a lone %i would be dropped.
    QStringList parts = QProcess::splitCommand(exec);
    QStringList arguments;
    bool placed = false;
    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QStringLiteral("%f") || part == QStringLiteral("%F")) {
            arguments << path;
            placed = true;
        } else if (part == QStringLiteral("%u") || part == QStringLiteral("%U")) {
            arguments << QUrl::fromLocalFile(path).toString();
            placed = true;
        } else if (!(part.size() == 2 && part.startsWith(QChar('%')))) {
            arguments << part;
        }
    }
    // An entry without a file code still gets the file, as its last argument.
    if (!placed)
        arguments << path;
    // An empty Exec line gives an empty program name, which the caller checks before launching.
    return {parts.value(0), arguments};
}

void build()
{
    State& s = state();
    if (s.built)
        return;
    s.built = true;
    const QXShareManager::Desktop d = desktop();
    if (d.hasMailProgram && d.hasMailProgram()) {
        auto mail = std::make_shared<QXSharingObject>();
        mail->identifier = QStringLiteral("Mail");
        mail->title = localized("Mail");
        // This type is what isMailDefaultApplication and configureForServiceType look for; the
        // other objects made here leave it empty.
        mail->serviceType = QXShareManager::NSSharingServiceNameComposeEmail;
        mail->perform = [](const QStringList& paths) {
            // Just the first prepared file is attached. The full encoding turns a space in its
            // path into %20, so the link stays in one piece.
            if (paths.isEmpty())
                return;
            // One argument: the link, never a shell line.
            desktop().launch(QStringLiteral("xdg-open"),
                             {QStringLiteral("mailto:?attach=") + QUrl::fromLocalFile(paths.first()).toString(QUrl::FullyEncoded)});
        };
        s.shareObjects.push_back(mail);
    }
    auto folder = std::make_shared<QXSharingObject>();
    folder->identifier = QStringLiteral("Folder");
    folder->title = localized("Save to Folder");
    folder->perform = [](const QStringList& paths) {
        if (paths.isEmpty())
            return;
        // A cancelled dialog gives an empty path, and nothing is copied.
        const QString chosen = desktop().chooseFolder();
        if (chosen.isEmpty())
            return;
        const QString target = QDir(chosen).filePath(QFileInfo(paths.first()).fileName());
        QFile::remove(target);
        QFile::copy(paths.first(), target);
    };
    s.shareObjects.push_back(folder);
    // Picks up the services registered before the first build; later ones are appended by
    // addSharingWithIdentifier itself.
    for (const auto& object : s.registered)
        s.shareObjects.push_back(object);
}

} // namespace

void QXShareManager::addSharingWithIdentifier(const QString& identifier, const QString& title,
                                              const QString& menuImageName, const QString& shareViewImageName,
                                              ItemsCompletion completionHandler)
{
    auto object = std::make_shared<QXSharingObject>();
    object->identifier = identifier;
    object->title = title;
    object->menuImageName = menuImageName;
    object->shareViewImageName = shareViewImageName;
    object->perform = [completionHandler](const QStringList& paths) {
        QVariantList items;
        for (const QString& path : paths)
            items << path;
        if (completionHandler)
            completionHandler(items);
    };
    State& s = state();
    // The first registration of an identifier stays: a second one is dropped together with its
    // title and handler.
    for (const auto& known : s.registered)
        if (known->identifier == identifier)
            return;
    s.registered.push_back(object);
    // Before the build the registered list is enough, because build() copies it; adding the object
    // here as well would list it twice.
    if (s.built)
        s.shareObjects.push_back(object);
}

// Returns the live list, not a copy. A later registration can append to it and a reset empties it,
// so iterators into it must not be kept across such calls.
const std::vector<std::shared_ptr<QXSharingObject>>& QXShareManager::shareObjects()
{
    build();
    return state().shareObjects;
}

const std::vector<std::shared_ptr<QXSharingObject>>& QXShareManager::exportObjects(quint64)
{
    State& s = state();
    // The flag is tested rather than the list, so a desktop without TIFF applications is not
    // scanned again on each call.
    if (!s.exportBuilt) {
        s.exportBuilt = true;
        for (const auto& [title, exec] : desktop().tiffApplications()) {
            auto object = std::make_shared<QXSharingObject>();
            object->identifier = exec;
            object->title = title;
            // The init capture copies the command line, because the closure outlives the loop's
            // own pair.
            object->perform = [exec = exec](const QStringList& paths) {
                if (paths.isEmpty())
                    return;
                const auto [program, arguments] = commandFor(exec, paths.first());
                if (!program.isEmpty())
                    desktop().launch(program, arguments);
            };
            s.exportObjects.push_back(object);
        }
    }
    return s.exportObjects;
}

// Reads the built list instead of asking the desktop again, so the answer holds until a reset.
bool QXShareManager::isMailDefaultApplication()
{
    for (const auto& object : shareObjects())
        if (object->serviceType == NSSharingServiceNameComposeEmail)
            return true;
    return false;
}

void QXShareManager::performWithSharingObject(const std::shared_ptr<QXSharingObject>& object)
{
    if (!object || !object->prepare)
        return;
    // The callback may run long after this call returns. If a reset has dropped the object
    // meanwhile, the weak pointer is empty and neither perform nor completion runs.
    std::weak_ptr<QXSharingObject> weak = object;
    object->prepare([weak](const QStringList& paths) {
        const auto shared = weak.lock();
        if (!shared)
            return;
        if (shared->perform)
            shared->perform(paths);
        // Runs once perform has returned, whatever came of it: perform reports no result, and the
        // completion runs for an empty path list too.
        if (shared->completion)
            shared->completion(*shared);
    });
}

namespace {

// A File-menu item whose submenu runs one object per entry; each object gets the prepare closure.
QAction* menuItemForObjects(const QString& title, const std::vector<std::shared_ptr<QXSharingObject>>& objects,
                            const QXSharingObject::Prepare& prepare, const std::function<bool()>& validation,
                            QObject* parent)
{
    auto* item = new QAction(title, parent);
    auto* menu = new QMenu();
    // A QAction does not own the menu set on it, and a QMenu can only have a widget as parent, so
    // the menu's deletion is tied to the item's end.
    QObject::connect(item, &QObject::destroyed, menu, &QObject::deleteLater);
    for (size_t i = 0; i < objects.size(); ++i) {
        // Written to the shared object, not to this menu's entry, so the item built last decides
        // the closure for the earlier menus as well.
        objects[i]->prepare = prepare;
        QAction* entry = menu->addAction(objects[i]->title);
        entry->setData(qint64(i));
        std::weak_ptr<QXSharingObject> weak = objects[i];
        QObject::connect(entry, &QAction::triggered, entry,
                         [weak] { QXShareManager::performWithSharingObject(weak.lock()); });
    }
    item->setMenu(menu);
    // Asked once, while the item is being made; without a validation closure the item is enabled.
    item->setEnabled(!validation || validation());
    return item;
}

} // namespace

QAction* QXShareManager::exportItem(QXSharingObject::Prepare prepare, std::function<bool()> validation, quint64 type,
                                    QXSharingObject::Completion openInCompletion, QObject* parent)
{
    const auto& objects = exportObjects(type);
    // Set on the objects before the menu is made, so it replaces the completion of an earlier
    // export item too.
    for (const auto& object : objects)
        object->completion = openInCompletion;
    return menuItemForObjects(localized("Export..."), objects, prepare, validation, parent);
}

QAction* QXShareManager::shareItem(QXSharingObject::Prepare prepare, std::function<bool()> validation, quint64,
                                   QObject* parent)
{
    return menuItemForObjects(localized("Share..."), shareObjects(), prepare, validation, parent);
}

// Call this after shareItem, which puts its own prepare closure on each sharing object and would
// overwrite the one set here.
void QXShareManager::configureForServiceType(const QString& serviceType, QXSharingObject::Prepare prepare)
{
    for (const auto& object : shareObjects())
        if (object->serviceType == serviceType)
            object->prepare = prepare;
}

// Reaches the sharing objects alone; the export objects get their completion from exportItem.
void QXShareManager::setSharingCompletion(QXSharingObject::Completion completion)
{
    for (const auto& object : shareObjects())
        object->completion = completion;
}

void QXShareManager::setDesktopForTesting(std::optional<Desktop> d)
{
    state().testDesktop = std::move(d);
}

// Registered services and the test desktop stay, so the next request builds from them. Menu
// entries made earlier hold weak pointers to the dropped objects and do nothing when triggered.
void QXShareManager::resetForTesting()
{
    State& s = state();
    s.shareObjects.clear();
    s.exportObjects.clear();
    s.built = false;
    s.exportBuilt = false;
}
