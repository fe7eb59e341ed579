#pragma once

#include "Frameworks/QXServices/UI/Common/Neighbours/QXZevShareModelProtocol.h"
#include "Frameworks/QXServices/UI/Sharing/QXShareManager.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenuBar;
class QX2018ShareMenuController;
class QXMainModelProtocol;

// The File menu's Export and Share items and the closures that render the edited
// image into a file whenever a sharing service needs it: Mail gets a JPEG, every
// other service and Open In a TIFF, at full size and 16 bits, in a private folder.
class QXZevShareModel : public QXZevShareModelProtocol {
public:
    static constexpr qint64 kFileMenuTag = 200;
    static constexpr qint64 kAnchorTag = 208;
    static constexpr qint64 kExportItemTag = 210;
    static constexpr qint64 kShareItemTag = 211;
    static constexpr quint64 kShareManagerType = 7;
    static constexpr qint64 kShareMark = 115;

    QXZevShareModel();
    explicit QXZevShareModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    ~QXZevShareModel() override;

    // The application's main menu and its current document, as the shell sets them.
    static void setApplicationMainMenu(QMenuBar* menuBar);
    static void setActiveDocumentProvider(std::function<std::shared_ptr<QXMainModelProtocol>()> provider);
    // The document the shell says is current; nothing without a provider.
    static std::shared_ptr<QXMainModelProtocol> currentDocument();

    void createShareMenuIfNeeded() override;
    void showSharePopupFromView(QWidget* view, std::function<void()> closeCallBack) override;
    void validateMenu() override;
    void clearShareMenu();
    bool canExport() const;

    QXSharingObject::Prepare shareAsyncPrepareImagesHandlerForImageType(const QString& type);
    std::shared_ptr<QXMainModelProtocol> activeMainModel() const;
    QString activeImageName() const;
    QAction* exportItem() const { return m_exportItem; }
    QAction* shareItem() const { return m_shareItem; }
    QX2018ShareMenuController* shareController();

    // The private folder shared files go to (mode 0700, ours alone).
    static QString shareFolder();

private:
    void configureShareMenuController(QX2018ShareMenuController& controller);

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::unique_ptr<QX2018ShareMenuController> m_shareController;
    QPointer<QAction> m_exportItem;
    QPointer<QAction> m_shareItem;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
