/*
 * Answers what a command mark or hot key may do in a given mode by joining the constant tables
 * with a rule map read from a property list. A hot key becomes a mark, the mark an identifier and
 * the mode a name; identifier and mode name together pick the rule. Tables and rules are filled on
 * first use without a lock, so calls belong on the main thread. Import replaces the rules in
 * memory, export writes them out with the tables, and both leave their outcome in one message
 * string.
 */
#include "Classes/Commands/QXUserInterfaceService.h"

#include "Classes/Commands/QXUIConfiguratorWindowController.h"
#include "Classes/Commands/QXUIConst.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <mutex>

namespace {

QString& documentsFolderOverride()
{
    // Built on the first call, so the override does not depend on the order in which globals are
    // initialised.
    static QString folder;
    return folder;
}

bool ruleFlag(const QVariantMap& rule, const QString& key)
{
    return rule.value(key).toBool();
}

} // namespace

QXUserInterfaceService& QXUserInterfaceService::sharedInstance()
{
    // The instance is not deleted, so references to it stay good until the process ends. The
    // lookup installed below calls sharedInstance() again and must therefore not run before
    // call_once returns: entering the same flag from inside it would deadlock.
    static std::once_flag once;
    static QXUserInterfaceService* instance = nullptr;
    std::call_once(once, [] {
        instance = new QXUserInterfaceService;
        // Panels name their controls' marks through this service.
        QXZevAbstractViewController::setMarkForIdentifier(
            [](const QString& identifier) { return sharedInstance().markForIdentifier(identifier); });
    });
    return *instance;
}

qint64 QXUserInterfaceService::markForUserInterfaceElement(const QObject* control)
{
    // Called for its side effect: creating the instance installs the identifier lookup that the
    // controller's static function relies on.
    sharedInstance();
    return QXZevAbstractViewController::markForUserInterfaceElement(control);
}

// ---------------------------------------------------------------- tables

const QMap<quint16, QMap<quint64, qint64>>& QXUserInterfaceService::hotkeys()
{
    // The optional tells "not filled yet" from "filled but empty", so the table is built once and
    // the returned reference keeps its contents.
    if (!m_hotkeys)
        m_hotkeys = QXUIConst::hotKeyDict();
    return *m_hotkeys;
}

const QMap<qint64, QString>& QXUserInterfaceService::identifiers()
{
    if (!m_identifiers)
        m_identifiers = QXUIConst::uiIdDict();
    return *m_identifiers;
}

const QHash<QString, qint64>& QXUserInterfaceService::numberId()
{
    if (!m_numberId) {
        QHash<QString, qint64> inverted;
        const auto& table = identifiers();
        // Marks come in ascending order and insert() overwrites, so if two marks share an
        // identifier the higher one wins.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            inverted.insert(it.value(), it.key());
        m_numberId = std::move(inverted);
    }
    return *m_numberId;
}

const QMap<quint64, QString>& QXUserInterfaceService::modes()
{
    if (!m_modes)
        m_modes = QXUIConst::modeDict();
    return *m_modes;
}

const QVariantMap& QXUserInterfaceService::rules()
{
    // After a failed load this is an empty map, and lookups then fall back to the default
    // behaviour. The reference is to the live map, whose contents change with an import or a
    // reload.
    loadRulesIfNeeded();
    return m_rules;
}

void QXUserInterfaceService::loadRulesIfNeeded()
{
    if (m_rulesLoaded)
        return;
    const QString path = m_rulesPathOverride.isEmpty()
        ? QXBundle::appBundle().pathForResource(kRulesResourceName, QStringLiteral("plist"))
        : m_rulesPathOverride;
    if (path.isEmpty())
        return; // tried again on the next lookup
    QXError error;
    const auto value = QXPropertyList::readFile(path, &error);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        // Said once per file: every lookup tries again.
        if (m_failedRulesPath != path)
            QXLOG(QStringLiteral("! rules %1 unreadable: %2").arg(path, error.localizedDescription()));
        // Only the last failing path is kept, and a reload does not clear it, so pointing again at
        // the same bad file stays silent. m_rulesLoaded stays false, which is what makes the next
        // lookup try again.
        m_failedRulesPath = path;
        return;
    }
    m_rules = value->toMap();
    m_rulesLoaded = true;
}

void QXUserInterfaceService::reloadRulesFromPath(const QString& path)
{
    m_rulesPathOverride = path;
    // Emptied at once, so that rules of the former file cannot linger if the new one proves
    // unreadable. Reading waits for the next lookup.
    m_rules.clear();
    m_rulesLoaded = false;
}

// ---------------------------------------------------------------- lookups

qint64 QXUserInterfaceService::markForIdentifier(const QString& identifier)
{
    if (identifier.isEmpty()) {
        QXLOG(QStringLiteral("! warning. identifier = nil"));
        return QXUIIdNotFound;
    }
    const auto& table = numberId();
    const auto it = table.constFind(identifier);
    if (it == table.cend()) {
        QXLOG(QStringLiteral("! %1 has not assigned QXUIMark").arg(identifier));
        return QXUIIdNotFound;
    }
    return it.value();
}

qint64 QXUserInterfaceService::markForUnicodeValues(const QXUnicodeValues& values)
{
    const auto& table = hotkeys();
    const auto byCharacter = table.constFind(values.character);
    if (byCharacter == table.cend())
        return QXUIIdNotFound;
    // The mask is a key of the inner table, not a set of bits to test: one extra modifier bit in
    // the values is a miss.
    return byCharacter->value(values.modifierFlags, QXUIIdNotFound);
}

QString QXUserInterfaceService::identifierForMark(qint64 mark)
{
    return identifiers().value(mark);
}

std::optional<QXUIBehavior> QXUserInterfaceService::behaviorForMark(qint64 mark, quint64 mode)
{
    if (mark == QXUIIdNotFound)
        return std::nullopt;
    // From here on a missing name or rule yields this default, not an empty result. An unknown
    // mark thus differs from a known mark without a rule: the first has no behaviour at all, the
    // second the default one.
    QXUIBehavior behavior = QXUIBehavior::defaultBehavior();
    const QString identifier = identifiers().value(mark);
    const QString modeName = modes().value(mode);
    if (identifier.isEmpty() || modeName.isEmpty())
        return behavior;
    const QVariant byMode = rules().value(identifier);
    if (byMode.typeId() != QMetaType::QVariantMap)
        return behavior;
    const QVariant ruleValue = byMode.toMap().value(modeName);
    if (ruleValue.typeId() != QMetaType::QVariantMap)
        return behavior;
    // Absent keys read as false. An empty rule gives a visible, enabled command that keeps the
    // mode; a rule with only "1.hidden" true gives hidden = true, enable = false, changeMode =
    // false.
    const QVariantMap rule = ruleValue.toMap();
    behavior.hidden = ruleFlag(rule, kHiddenKey);
    // Hidden means disabled whatever "2.disable" says.
    behavior.enable = behavior.hidden ? false : !ruleFlag(rule, kDisableKey);
    behavior.changeMode = ruleFlag(rule, kChangeModeKey);
    return behavior;
}

std::optional<QXUIBehavior> QXUserInterfaceService::behaviorForUnicodeValues(const QXUnicodeValues& values, quint64 mode)
{
    return behaviorForMark(markForUnicodeValues(values), mode);
}

bool QXUserInterfaceService::hidden(qint64 mark, quint64 mode)
{
    const auto behavior = behaviorForMark(mark, mode);
    // No behaviour answers false here and in the two methods below, so an unknown mark is reported
    // as not hidden and also not enabled.
    return behavior && behavior->hidden;
}

bool QXUserInterfaceService::enabled(qint64 mark, quint64 mode)
{
    const auto behavior = behaviorForMark(mark, mode);
    return behavior && behavior->enable;
}

bool QXUserInterfaceService::changedMode(qint64 mark, quint64 mode)
{
    const auto behavior = behaviorForMark(mark, mode);
    return behavior && behavior->changeMode;
}

bool QXUserInterfaceService::hiddenForUnicodeValues(const QXUnicodeValues& values, quint64 mode)
{
    return hidden(markForUnicodeValues(values), mode);
}

bool QXUserInterfaceService::enabledForUnicodeValues(const QXUnicodeValues& values, quint64 mode)
{
    return enabled(markForUnicodeValues(values), mode);
}

bool QXUserInterfaceService::changedModeForUnicodeValues(const QXUnicodeValues& values, quint64 mode)
{
    return changedMode(markForUnicodeValues(values), mode);
}

QString QXUserInterfaceService::uiidPresent(qint64 mark)
{
    const QString identifier = identifierForMark(mark);
    if (identifier.isEmpty())
        return {};
    // Puts a space before a capital that follows a small letter or precedes one, so runs of
    // capitals stay whole. After the six-character prefix is cut, "ZoomIn" becomes " Zoom In" and
    // "CreateHDR" becomes " Create HDR"; the last line drops the leading space. Only one of the
    // two groups matches at a time, the other inserts nothing.
    static const QRegularExpression capitals(QStringLiteral("(?<=[a-z])([A-Z])|([A-Z])(?=[a-z])"));
    QString label = identifier.mid(6);
    label.replace(capitals, QStringLiteral(" \\1\\2"));
    return label.mid(1);
}

QString QXUserInterfaceService::modePresent(quint64 mode)
{
    const QString name = modes().value(mode);
    return name.isEmpty() ? QString() : name.mid(6);
}

// ---------------------------------------------------------------- export and import

void QXUserInterfaceService::setDocumentsFolderForTesting(const QString& folder)
{
    documentsFolderOverride() = folder;
}

QString QXUserInterfaceService::documentsFolder()
{
    // An empty override means none, so setting an empty folder brings back the user's own.
    if (!documentsFolderOverride().isEmpty())
        return documentsFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool QXUserInterfaceService::developerToolsEnabled()
{
    return QXUserDefaults::standard().boolForKey(kDeveloperRulesToolsKey);
}

void QXUserInterfaceService::exportRules()
{
    const QString path = QDir(documentsFolder()).filePath(kExportFileName);
    QVariantMap modeList;
    const auto& modeTable = modes();
    // Turned round to name -> number, because property list dictionaries take strings as keys.
    for (auto it = modeTable.cbegin(); it != modeTable.cend(); ++it)
        modeList.insert(it.value(), it.key());
    QVariantMap uiidList;
    const auto& ids = numberId();
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        uiidList.insert(it.key(), it.value());
    // rules() loads the resource if need be, so an export made before any lookup still carries the
    // rules.
    const QVariantMap exported {
        { kModeListKey, modeList },
        { kUiidListKey, uiidList },
        { kRuleListKey, rules() },
    };
    QXLOG(QStringLiteral("write to:%1").arg(path));
    const bool written = QXPropertyList::writeFile(path, exported);
    m_exportImportMessage = QStringLiteral("export to %1 -> %2")
                                .arg(path, written ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR"));
}

void QXUserInterfaceService::importRules()
{
    const QDir folder(documentsFolder());
    const QString path = folder.filePath(kImportFileName);
    // Stands for each way out that does not replace the rules: tools off, file unreadable, or a
    // root that is not a dictionary. The live rules are untouched in those cases.
    QString result = QStringLiteral("ERROR");
    if (developerToolsEnabled()) {
        const auto value = QXPropertyList::readFile(path);
        if (value && value->typeId() == QMetaType::QVariantMap) {
            m_rules = value->toMap();
            // Without this the next lookup would read the resource and overwrite what was just
            // imported.
            m_rulesLoaded = true;
            const QString savedPath = folder.filePath(kRulesFileName);
            const bool saved = QXPropertyList::writeFile(savedPath, m_rules);
            QXLOG(QStringLiteral("save %1 -> %2")
                      .arg(savedPath, saved ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR")));
            // Speaks of the rules in memory; the outcome of saving the copy goes to the log alone.
            result = QStringLiteral("SUCCESS");
        }
    } else {
        QXLOG(QStringLiteral("! rules import is a developer tool; %1 is off").arg(kDeveloperRulesToolsKey));
    }
    m_exportImportMessage = QStringLiteral("import from to %1 -> %2").arg(path, result);
}

bool QXUserInterfaceService::runConfigure()
{
    if (!developerToolsEnabled())
        return false;
    // The pointer clears itself when the window is closed and deleted, so this deletes either a
    // window still open or nothing. It keeps the configurator to one window at a time.
    delete m_winController;
    auto* window = new QXUIConfiguratorWindowController;
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_winController = window;
    window->show();
    return true;
}
