/*
 * Connects a workspace button and its menu to the active layer of a document. The public action
 * methods take the user's choices, while the private handlers take changes from the document and
 * the layer, and both sides share the optional current identifier. The controller is itself the
 * widget that view() returns, and it refers to the main model without keeping it alive.
 */
#pragma once

#include "Classes/Presets/Workspaces/QXWorkspaceMenuItem.h"
#include "Classes/Service/Services/QXWorkspaceSelectionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationObserver.h"

#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>

class QXASuperMenu;
class QXButton;
class QXIPLayer;
class QXMainModelProtocol;
class QXRavxProcessor;

// The workspace button at the top of the filter list and its menu: lists the shipped and the
// stored workspaces, loads one onto the active layer, saves the layer's filters as a new one,
// deletes stored ones and makes the current one the default. It keeps the button's title and its
// notion of the current workspace in step with the active layer.
class QXWorkspaceSelectionController : public QXViewController,
                                       public QXWorkspaceSelectionProtocol,
                                       public QXWorkspaceMenuItemDelegate {
public:
    // Being inline, these constants have one definition across the program although they sit in a
    // header. They are set up at run time, so a static object in another file must not use them in
    // its own initialisation.
    static inline const QString kCurrentWorkspaceHeader = QStringLiteral("CURRENT WORKSPACE");
    static inline const QString kSaveAsNewWorkspaceText = QStringLiteral("Save As New Workspace...");
    static inline const QString kSetAsDefaultText = QStringLiteral("Set as Default");
    static inline const QString kCustomWorkspaceText = QStringLiteral("Custom Workspace");
    static inline const QString kClearWorkspaceText = QStringLiteral("Clear Workspace");
    static inline const QString kUntitledText = QStringLiteral("Untitled");
    static inline const QString kNewWorkspaceNameText = QStringLiteral("New workspace name:");
    static inline const QString kSaveNewWorkspaceText = QStringLiteral("Save New Workspace");
    // Filled in with kDeleteQuestionText and the name Portrait it reads: Are you sure you want to
    // delete the workspace 'Portrait'? The question mark belongs here, not to the text.
    static inline const QString kDeleteQuestionFormat = QStringLiteral("%1 '%2'?");
    static inline const QString kDeleteQuestionText = QStringLiteral("Are you sure you want to delete the workspace");
    static inline const QString kDeleteText = QStringLiteral("Delete");
    static inline const QString kCancelText = QStringLiteral("Cancel");
    static inline const QString kOKText = QStringLiteral("OK");
    static inline const QString kSaveFailedText = QStringLiteral("The workspace could not be saved");
    static inline const QString kDeleteFailedText = QStringLiteral("The workspace could not be deleted");
    static inline const QString kUserImageName = QStringLiteral("user");
    static inline const QString kRecognitionOperationName = QStringLiteral("historyDidChangeHandler");
    static constexpr double kRecognitionDelay = 0.1;
    static constexpr double kItemRightMargin = 37;
    static constexpr double kItemLeftMargin = 22;
    static constexpr double kSeparatorHeight = 12;
    // The three tags must stay distinct, or one fixed menu item could be taken for another.
    static constexpr qint64 kHeaderItemTag = 1;
    static constexpr qint64 kSaveItemTag = 2;
    static constexpr qint64 kSetAsDefaultItemTag = 3;

    explicit QXWorkspaceSelectionController(QWidget* parent = nullptr);
    // Has to be defined where QXASuperMenu is a complete type: m_workspaceMenu is a unique_ptr to
    // a class that is only forward-declared here.
    ~QXWorkspaceSelectionController() override;

    // QXContainerProtocol-like view and QXContentProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    // Class methods.
    static QString customWorkspaceLocalizedName();
    static bool hasWorkspaceName(const QString& name);
    static bool workspaceInfos(const QList<QVariantMap>& infos, const QString& name);
    // The result can be empty, so test it before use; workspaceInfos() above gives only a yes or
    // no in spite of its plural name.
    static std::optional<QVariantMap> workspaceInfoFromInfos(const QList<QVariantMap>& infos, const QStringList& layers);

    // Actions.
    void workspaceAction();
    void selectedWorkspaceAction(QXSuperMenuItem& item);
    void createNewWorkspaceAction();
    void setDefaultWorkspaceAction();
    bool validateMenuItem(QXSuperMenuItem& item);
    void workspaceMenuItem(QXWorkspaceMenuItem& item, const QString& identifier) override;

    void reloadWorkspaces();
    void resetWorkspaces();
    void reloadWorkspaceMenu();
    // Refers to the member itself, so a caller that needs the old identifier across a change must
    // copy it.
    const std::optional<QString>& currentIdentifier() const { return m_currentIdentifier; }
    void setCurrentIdentifier(const std::optional<QString>& identifier);
    QString currentWorkspaceTitle() const;
    void applyDefaultWorkspace();
    void historyDidChangeHandler();

    QXASuperMenu* workspaceMenu() const { return m_workspaceMenu.get(); }
    QXButton* workspaceButton() const { return m_workspaceButton; }

private:
    std::shared_ptr<QXRavxProcessor> processor() const;
    std::shared_ptr<QXIPLayer> activeLayer() const;
    // The handler takes no arguments, so it gets nothing of the notification and has to read the
    // state it needs from the controller.
    void observe(const QString& name, const void* sender, void (QXWorkspaceSelectionController::*handler)());
    void forget(const QString& name);
    void documentLoadStarted();
    void documentDidLoad();
    void activeLayerDidChange();
    void reconfigureNotifications();
    void layerDidChangeSublayers();
    void dropWorkspace();
    void layerWorkspaceDidChange();
    void showAlert(const QString& message, const QString& informative);

    QXButton* m_workspaceButton = nullptr;
    std::unique_ptr<QXASuperMenu> m_workspaceMenu;
    std::weak_ptr<QXMainModelProtocol> m_document;
    std::optional<QString> m_currentIdentifier;
    // One observer fits under each key, and forget() takes a name without a sender.
    std::map<QString, QXNotificationObserver> m_observers;
    // A callback that may outlive the controller can hold a weak_ptr to this flag and find it
    // expired. As the last member it is destroyed first, before the observers and the menu.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
