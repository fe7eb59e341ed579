#pragma once

#include <QAction>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

// One way to share an image: the desktop's mail program, a folder the user picks,
// an upload service registered by the application, or ("Open In") an
// application that opens TIFF files. It asks its prepare closure for the file,
// then performs, then runs its completion.
class QXSharingObject {
public:
    using Ready = std::function<void(const QStringList& paths)>;
    using Prepare = std::function<void(Ready ready)>;
    using Completion = std::function<void(QXSharingObject& object)>;

    QString identifier;
    QString title;
    QString menuImageName;
    QString shareViewImageName;
    // "com.apple.share.Mail.compose" for mail, empty for the others.
    QString serviceType;
    quint64 type = 7;
    Prepare prepare;
    Completion completion;
    // Does the sharing with the prepared files.
    std::function<void(const QStringList& paths)> perform;
};

// The desktop's sharing services as the share menus offer them.
class QXShareManager {
public:
    static inline const QString NSSharingServiceNameComposeEmail = QStringLiteral("com.apple.share.Mail.compose");
    using ItemsCompletion = std::function<void(const QVariantList& preparedItems)>;

    // An upload service of the application's own; its handler gets the prepared file.
    static void addSharingWithIdentifier(const QString& identifier, const QString& title,
                                         const QString& menuImageName, const QString& shareViewImageName,
                                         ItemsCompletion completionHandler);
    // The sharing objects: mail (when the desktop has a mail program), the folder
    // entry, then the registered services; the same objects on every call.
    static const std::vector<std::shared_ptr<QXSharingObject>>& shareObjects();
    // "Open In": one object per application that opens TIFF files.
    static const std::vector<std::shared_ptr<QXSharingObject>>& exportObjects(quint64 type);
    static QString titleForSharingObject(const QXSharingObject& object) { return object.title; }
    static bool isMailDefaultApplication();
    // Prepares the file, then performs.
    static void performWithSharingObject(const std::shared_ptr<QXSharingObject>& object);

    // Menu items for a File menu: an "Export..." item whose submenu lists the Open In
    // applications, a "Share..." item whose submenu lists the sharing objects.
    static QAction* exportItem(QXSharingObject::Prepare prepare, std::function<bool()> validation, quint64 type,
                               QXSharingObject::Completion openInCompletion, QObject* parent);
    static QAction* shareItem(QXSharingObject::Prepare prepare, std::function<bool()> validation, quint64 type,
                              QObject* parent);
    // The prepare closure of one service type (the mail one takes a JPEG).
    static void configureForServiceType(const QString& serviceType, QXSharingObject::Prepare prepare);
    static void setSharingCompletion(QXSharingObject::Completion completion);

    // Tests: the mail check, the application list and the launcher are replaceable.
    struct Desktop {
        std::function<bool()> hasMailProgram;
        std::function<std::vector<std::pair<QString, QString>>()> tiffApplications; // title, executable
        std::function<bool(const QString& program, const QStringList& arguments)> launch;
        std::function<QString()> chooseFolder;
    };
    static void setDesktopForTesting(std::optional<Desktop> desktop);
    static void resetForTesting();
};
