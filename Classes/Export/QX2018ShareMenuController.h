#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Sharing/QXShareManager.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The share button's popup: "Export to Image..." first, then the sharing services,
// then "Open In" with the applications that open the image.
class QX2018ShareMenuController : public QXSuperMenu {
public:
    QX2018ShareMenuController();

    void setExportToImageCallback(std::function<void()> callback) { m_exportToImageCallback = std::move(callback); }
    void setPrepareImagesHandler(QXSharingObject::Prepare prepare);
    void setPrepareImagesHandler(QXSharingObject::Prepare prepare, const QStringList& serviceTypes);
    void setSharingCompletion(QXSharingObject::Completion completion);
    void setOpenInCompletion(QXSharingObject::Completion completion);

    void show(QWidget* sender);
    QXSuperMenu* exportMenu() const { return m_exportMenu.get(); }
    const std::vector<std::shared_ptr<QXSharingObject>>& sharingObjects() const { return m_sharingObjects; }

    void exportButtonClick();
    void sharingItemSelected(QXSuperMenuItem& item);
    void exportItemSelected(QXSuperMenuItem& item);

private:
    void setupStyleSettings();
    void addExportButton();
    void addSharingObjects(const std::vector<std::shared_ptr<QXSharingObject>>& objects);
    void addExportObjects(const std::vector<std::shared_ptr<QXSharingObject>>& objects);
    std::shared_ptr<QXSuperMenuItem> menuItemForSharingObject(const QXSharingObject& object, qint64 index);

    std::function<void()> m_exportToImageCallback;
    std::vector<std::shared_ptr<QXSharingObject>> m_sharingObjects;
    std::vector<std::shared_ptr<QXSharingObject>> m_exportObjects;
    std::unique_ptr<QXSuperMenu> m_exportMenu;
    double m_popoverOffsetX = 0;
    QPointer<QWidget> m_sender;
};
