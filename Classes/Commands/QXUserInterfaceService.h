#pragma once

#include "Classes/Commands/QXUIBehavior.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeValues.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>


// The process's keeper of the command vocabulary and of the per-mode rules
// from "qxuiW18.plist" in the resources: for each UI id and mode name whether
// its control is hidden ("1.hidden"), its command disabled ("2.disable") and
// whether using it first leaves the mode ("3.changeMode"). Main thread only;
// only the creation of the instance is guarded.
class QXUserInterfaceService {
public:
    static inline const QString kRulesResourceName = QStringLiteral("qxuiW18");
    static inline const QString kRulesFileName = QStringLiteral("qxuiW18.plist");
    static inline const QString kExportFileName = QStringLiteral("v18export.plist");
    static inline const QString kImportFileName = QStringLiteral("v18import.plist");
    static inline const QString kHiddenKey = QStringLiteral("1.hidden");
    static inline const QString kDisableKey = QStringLiteral("2.disable");
    static inline const QString kChangeModeKey = QStringLiteral("3.changeMode");
    static inline const QString kModeListKey = QStringLiteral("modeList");
    static inline const QString kUiidListKey = QStringLiteral("uiidList");
    static inline const QString kRuleListKey = QStringLiteral("ruleList");
    // Importing rules and the configurator window are developer tools: they run
    // only while this user default is on (off unless set).
    static inline const QString kDeveloperRulesToolsKey = QStringLiteral("QXUIRulesDeveloperTools");

    static QXUserInterfaceService& sharedInstance();
    // The mark of a control: its "qxIdentifier" (button identifier, object name) looked up; -1 when none.
    static qint64 markForUserInterfaceElement(const QObject* control);

    // -1 with a log line for an empty or unknown UI id.
    qint64 markForIdentifier(const QString& identifier);
    // The exact character and mask of the hot-key table; -1 when either misses.
    qint64 markForUnicodeValues(const QXUnicodeValues& values);
    // Empty for a mark outside the vocabulary.
    QString identifierForMark(qint64 mark);

    // Nothing for mark -1; the default behaviour where no rule applies.
    std::optional<QXUIBehavior> behaviorForMark(qint64 mark, quint64 mode);
    std::optional<QXUIBehavior> behaviorForUnicodeValues(const QXUnicodeValues& values, quint64 mode);
    // All three NO for mark -1.
    bool hidden(qint64 mark, quint64 mode);
    bool enabled(qint64 mark, quint64 mode);
    bool changedMode(qint64 mark, quint64 mode);
    bool hiddenForUnicodeValues(const QXUnicodeValues& values, quint64 mode);
    bool enabledForUnicodeValues(const QXUnicodeValues& values, quint64 mode);
    bool changedModeForUnicodeValues(const QXUnicodeValues& values, quint64 mode);

    // "Zoom In" for 116, "Change Filter Tab" for 243; empty outside the vocabulary.
    QString uiidPresent(qint64 mark);
    // "Brush" for 1; empty for a mode without a name.
    QString modePresent(quint64 mode);

    // Writes the live tables and rules to "v18export.plist" in the user's Documents folder.
    void exportRules();
    // Replaces the live rules with "v18import.plist" from the Documents folder and keeps a copy
    // there as "qxuiW18.plist". Refused unless the developer tools are on.
    void importRules();
    // Opens the configurator window (developer tools only). Answers whether it opened.
    bool runConfigure();
    static bool developerToolsEnabled();

    // The tables, filled on first use.
    const QVariantMap& rules();
    const QMap<quint16, QMap<quint64, qint64>>& hotkeys();
    const QMap<qint64, QString>& identifiers();
    const QHash<QString, qint64>& numberId();
    const QMap<quint64, QString>& modes();
    QString exportImportMessage() const { return m_exportImportMessage; }
    QWidget* winController() const { return m_winController; }

    // Tests: rules from another file (empty: the resource again), and the Documents folder.
    void reloadRulesFromPath(const QString& path);
    static void setDocumentsFolderForTesting(const QString& folder);
    static QString documentsFolder();

private:
    QXUserInterfaceService() = default;
    void loadRulesIfNeeded();

    QVariantMap m_rules;
    bool m_rulesLoaded = false;
    QString m_rulesPathOverride;
    QString m_failedRulesPath;
    std::optional<QMap<quint16, QMap<quint64, qint64>>> m_hotkeys;
    std::optional<QMap<qint64, QString>> m_identifiers;
    std::optional<QHash<QString, qint64>> m_numberId;
    std::optional<QMap<quint64, QString>> m_modes;
    QString m_exportImportMessage;
    QPointer<QWidget> m_winController;
};
