#pragma once

#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"

#include <QString>
#include <QVariant>

#include <memory>

class QAction;
class QXMainModelProtocol;
class QXSuperMenu;

// A menu row that runs a UI mark: its identifier is the mark's UI id and its
// represented object the thing the command acts on.
class QXMarkMenuItem : public QXAppStyleMenuItem {
public:
    using QXAppStyleMenuItem::QXAppStyleMenuItem;
    QString qxIdentifier() const { return m_identifier; }
    void setQxIdentifier(const QString& identifier) { m_identifier = identifier; }

private:
    QString m_identifier;
};

// The document's menu validation and its mark items.
class QXDocumentMenuItems {
public:
    // A QAction names its UI id in the "qxIdentifier" property and its action in "qxAction".
    static inline const char* const kIdentifierProperty = "qxIdentifier";
    static inline const char* const kActionProperty = "qxAction";
    static inline const QString kInstallPluginsAction = QStringLiteral("installPlugins:");

    // A UI-id item is answered by the validator alone (also in onboarding, loading and the
    // HDR merge), and takes its title when it has one; the plug-in installer is hidden and off
    // in plug-in mode; any other item is off while onboarding, loading or merging.
    static bool validateMenuItem(QXMainModelProtocol& mainModel, QAction* item);
    static bool validateMenuItem(QXMainModelProtocol& mainModel, QAction* item, bool pluginMode);

    // A row for the mark acting on `object`, or nothing when the mark is hidden or has no title.
    static std::shared_ptr<QXMarkMenuItem> itemForMark(const std::shared_ptr<QXMainModelProtocol>& mainModel, qint64 mark,
                                                       const QVariant& object);
    // Adds nothing for no item, so a hidden mark leaves no gap.
    static void addItem(const std::shared_ptr<QXSuperMenuItem>& item, QXSuperMenu* menu);
    // Hands the item's UI id and represented object to the document's reaction.
    static void menuAction(QXMainModelProtocol& mainModel, const QXMarkMenuItem& item);
};
