#include "Classes/Export/QX2018ShareMenuController.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"

#include <QWidget>

namespace {
constexpr quint64 kOpenInType = 7;
}

QX2018ShareMenuController::QX2018ShareMenuController() : m_exportMenu(std::make_unique<QXSuperMenu>())
{
    setupStyleSettings();
    addExportButton();
    std::vector<std::shared_ptr<QXSharingObject>> sharing;
    for (const auto& object : QXShareManager::shareObjects())
        sharing.push_back(object);
    addSharingObjects(sharing);
    addExportObjects(QXShareManager::exportObjects(kOpenInType));
}

void QX2018ShareMenuController::setupStyleSettings()
{
    QXSuperMenuSettings style = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
    style.setCornerRadius(5);
    QXSuperMenuItemSettings items = style.menuItemSettings();
    items.setLeftMargin(0);
    items.setFontSize(11);
    items.setSeparatorHeight(6);
    style.setMenuItemSettings(items);
    const QPointF offset = settings().popoverOffset();
    setSettings(style);
    settings().setPopoverOffset(offset);
    QXSuperMenuSettings openIn = style;
    openIn.setPopoverOffset(QPointF(-style.cornerRadius(), 0));
    m_exportMenu->setSettings(openIn);
}

void QX2018ShareMenuController::addExportButton()
{
    // Not localised: the same text in every language.
    auto item = std::make_shared<QXSuperMenuItem>(QStringLiteral("Export to Image..."), QPixmap(),
                                                  [this](QXSuperMenuItem&) { exportButtonClick(); });
    addItem(item);
}

std::shared_ptr<QXSuperMenuItem> QX2018ShareMenuController::menuItemForSharingObject(const QXSharingObject& object,
                                                                                       qint64 index)
{
    auto item = std::make_shared<QXSuperMenuItem>(QXShareManager::titleForSharingObject(object),
                                                  QPixmap(QStringLiteral(":/") + object.shareViewImageName));
    item->setTag(index);
    return item;
}

void QX2018ShareMenuController::addSharingObjects(const std::vector<std::shared_ptr<QXSharingObject>>& objects)
{
    m_sharingObjects = objects;
    if (objects.empty())
        return;
    addItem(QXSuperMenuItem::separatorItem());
    for (size_t i = 0; i < objects.size(); ++i) {
        auto item = menuItemForSharingObject(*objects[i], qint64(i));
        item->setAction([this](QXSuperMenuItem& chosen) { sharingItemSelected(chosen); });
        addItem(item);
    }
}

void QX2018ShareMenuController::addExportObjects(const std::vector<std::shared_ptr<QXSharingObject>>& objects)
{
    m_exportObjects = objects;
    addItem(QXSuperMenuItem::separatorItem());
    auto openIn = std::make_shared<QXSuperMenuItem>(QXSLocalization::localizedStringForKey(QStringLiteral("Open In")));
    openIn->setAction([this](QXSuperMenuItem&) {
        // The submenu opens where the popup was.
        if (m_sender)
            m_exportMenu->show(m_sender);
    });
    openIn->setEnabled(!objects.empty());
    addItem(openIn);
    for (size_t i = 0; i < objects.size(); ++i) {
        auto item = std::make_shared<QXSuperMenuItem>(objects[i]->title);
        item->setTag(qint64(i));
        item->setAction([this](QXSuperMenuItem& chosen) { exportItemSelected(chosen); });
        m_exportMenu->addItem(item);
    }
}

void QX2018ShareMenuController::setPrepareImagesHandler(QXSharingObject::Prepare prepare)
{
    for (const auto& object : m_sharingObjects)
        object->prepare = prepare;
    for (const auto& object : m_exportObjects)
        object->prepare = prepare;
}

void QX2018ShareMenuController::setPrepareImagesHandler(QXSharingObject::Prepare prepare, const QStringList& serviceTypes)
{
    for (const auto& object : m_sharingObjects)
        if (serviceTypes.contains(object->serviceType))
            object->prepare = prepare;
}

void QX2018ShareMenuController::setSharingCompletion(QXSharingObject::Completion completion)
{
    for (const auto& object : m_sharingObjects)
        object->completion = completion;
}

void QX2018ShareMenuController::setOpenInCompletion(QXSharingObject::Completion completion)
{
    for (const auto& object : m_exportObjects)
        object->completion = completion;
}

void QX2018ShareMenuController::show(QWidget* sender)
{
    setupStyleSettings();
    m_sender = sender;
    if (sender && m_popoverOffsetX == 0) {
        m_popoverOffsetX = sender->width() / 2.0 - settings().cornerRadius();
        if (settings().popoverOffset().isNull())
            settings().setPopoverOffset(QPointF(m_popoverOffsetX, 0));
    }
    QXSuperMenu::show(sender);
}

void QX2018ShareMenuController::exportButtonClick()
{
    if (m_exportToImageCallback)
        m_exportToImageCallback();
    close();
}

void QX2018ShareMenuController::sharingItemSelected(QXSuperMenuItem& item)
{
    const qint64 index = item.tag();
    if (index >= 0 && size_t(index) < m_sharingObjects.size())
        QXShareManager::performWithSharingObject(m_sharingObjects[size_t(index)]);
}

void QX2018ShareMenuController::exportItemSelected(QXSuperMenuItem& item)
{
    const qint64 index = item.tag();
    if (index >= 0 && size_t(index) < m_exportObjects.size())
        QXShareManager::performWithSharingObject(m_exportObjects[size_t(index)]);
}
