/*
 * Exercises the store of camera profiles: naming, the user folder, copying into it, the lookup in
 * a system folder by camera, and the default profile kept per camera. The helper is static, so its
 * folders and its held list outlive a single test; the fixture points them at temporary folders
 * and resets them afterwards. Profiles are plain files with a few bytes of text, since these tests
 * look at names, paths and bytes and not at profile content. Cameras are matched through a
 * canonical key made from maker and model, which both the lookup and the defaults depend on.
 */
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "Platform/QXFileManager.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Creates the parent folders first, so a test can lay out a nested profile tree by writing its
// files alone. A short write counts as failure, and the file is closed when the function returns.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a comparison is only telling when the expected
// content is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An entry without a name still adds an empty string, so the result has as many items as the list.
QStringList names(const QList<QXDCPInfo>& list)
{
    QStringList out;
    for (const QXDCPInfo& info : list)
        out.append(info.value(QXDCPHelper::NameKey).toString());
    return out;
}

// Each test gets a container and a system folder of its own.
class QXDCPHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qxfile::setContainerDirectory(q(m_container.path()));
        QXDCPHelper::setSystemDCPsFolder(q(m_system.path()));
        // Comes after the container is set, so that a list held from an earlier test is dropped
        // and the next one is read from the new folder.
        QXDCPHelper::reloadUserDCPs();
    }
    // Runs before the TempFolder members are destroyed, so the helper no longer points at these
    // folders when they go away.
    void TearDown() override
    {
        qxfile::setContainerDirectory({});
        QXDCPHelper::setSystemDCPsFolder({});
        QXDCPHelper::reloadUserDCPs();
    }
    QString system(const QString& relative) const { return q(m_system.path()) + u'/' + relative; }
    QString outside(const QString& name) const { return q(m_outside.path()) + u'/' + name; }

    fixtures::TempFolder m_container;
    fixtures::TempFolder m_system;
    // Stands for the rest of the disk: sources are copied from here, and files here must survive
    // whatever the profile name says.
    fixtures::TempFolder m_outside;
};

} // namespace

TEST(QXDCPHelperNames, DisplayNamesAndCanonicalCameraNames)
{
    struct Case {
        QString prefix, file, name;
    };
    // The name starts at the last occurrence of the prefix and loses its extension: "Canon EOS 5D
    // Camera Camera Neutral.dcp" with "Camera" gives "Camera Neutral", not "Camera Camera
    // Neutral". A file name without the prefix comes back whole, extension included.
    const Case cases[] = {
        { "Adobe Standard", "Nikon D800 Adobe Standard.dcp", "Adobe Standard" },
        { "Adobe Standard", "Camera Faithful.dcp", "Camera Faithful.dcp" },
        { "Camera", "Canon EOS 5D Camera Camera Neutral.dcp", "Camera Neutral" },
        { "Camera Default", "Sony A7 Camera Default.dcp", "Camera Default" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXDCPHelper::dcpNameWithPrefix(c.prefix, c.file), c.name) << c.file.toStdString();

    // A missing maker yields no key at all, whereas a missing model still yields one from the
    // maker alone.
    EXPECT_FALSE(QXDCPHelper::canonizeCameraName(QString(), "EOS 550D"));
    EXPECT_FALSE(QXDCPHelper::canonizeCameraName("", "EOS 550D"));
    EXPECT_EQ(QXDCPHelper::canonizeCameraName("Canon", ""), QStringLiteral("canon"));
    EXPECT_EQ(QXDCPHelper::canonizeCameraName("Canon", "EOS 550D"), QStringLiteral("canoneos550d"));
    // A model that repeats the maker meets the same key.
    EXPECT_EQ(QXDCPHelper::canonizeCameraName("Canon", "Canon EOS 550D"), QStringLiteral("canoneos550d"));
}

TEST_F(QXDCPHelperTest, UserFolderListsProfilesOfAnyCase)
{
    const QString folder = QXDCPHelper::userDCPsPath();
    ASSERT_EQ(folder, q(m_container.path()) + "/CameraProfiles");
    // The test has not created this folder, so it must exist by the time the helper has been asked
    // for its path.
    ASSERT_TRUE(QFileInfo(folder).isDir());
    ASSERT_TRUE(writeFile(folder + "/a.DCP", "a"));
    ASSERT_TRUE(writeFile(folder + "/b.dcp", "b"));
    ASSERT_TRUE(writeFile(folder + "/notes.txt", "n"));
    const QList<QXDCPInfo> list = QXDCPHelper::getUserDCPs();
    // The extension is matched without regard to case and dropped from the name, and notes.txt is
    // passed over.
    EXPECT_EQ(names(list), (QStringList { "a", "b" }));
    EXPECT_EQ(list.value(1).value(QXDCPHelper::PathKey).toString(), folder + "/b.dcp");

    // The held list stays until it is dropped.
    EXPECT_EQ(QXDCPHelper::userDCPs().size(), 2);
    ASSERT_TRUE(writeFile(folder + "/c.dcp", "c"));
    EXPECT_EQ(QXDCPHelper::userDCPs().size(), 2);
    QXDCPHelper::reloadUserDCPs();
    EXPECT_EQ(QXDCPHelper::userDCPs().size(), 3);
}

TEST_F(QXDCPHelperTest, CopyGoesThroughATemporaryFileAndRefusesItself)
{
    const QString source = outside("Mine.dcp");
    ASSERT_TRUE(writeFile(source, "first"));
    // Fills the held list while the folder is empty. Without this call the check after the copy
    // would read the folder for the first time and could not show that the copy dropped the list.
    EXPECT_EQ(QXDCPHelper::userDCPs().size(), 0);
    const QString destination = QXDCPHelper::copyDcpAtPath(source, "My Profile");
    ASSERT_EQ(destination, QXDCPHelper::userDCPsPath() + "/My Profile.dcp");
    EXPECT_EQ(readFile(destination), "first");
    EXPECT_EQ(names(QXDCPHelper::userDCPs()), QStringList { "My Profile" }); // the held list was dropped

    // Replacing keeps the same path and leaves no temporary file behind.
    ASSERT_TRUE(writeFile(source, "second"));
    EXPECT_EQ(QXDCPHelper::copyDcpAtPath(source, "My Profile"), destination);
    EXPECT_EQ(readFile(destination), "second");
    EXPECT_EQ(QDir(QXDCPHelper::userDCPsPath()).entryList(QDir::Files), QStringList { "My Profile.dcp" });

    // Onto itself: refused, and the profile is still there.
    EXPECT_TRUE(QXDCPHelper::copyDcpAtPath(destination, "My Profile").isEmpty());
    // Source and destination are the same file here, so clearing the destination before copying
    // would have destroyed the only copy.
    EXPECT_EQ(readFile(destination), "second");

    // A failed copy leaves the old profile whole.
    EXPECT_TRUE(QXDCPHelper::copyDcpAtPath(outside("missing.dcp"), "My Profile").isEmpty());
    EXPECT_EQ(readFile(destination), "second");
}

TEST_F(QXDCPHelperTest, HostileProfileNamesNeverLeaveTheUserFolder)
{
    const QString source = outside("Mine.dcp");
    ASSERT_TRUE(writeFile(source, "data"));
    ASSERT_TRUE(writeFile(outside("victim.dcp"), "keep"));
    // From CameraProfiles two steps up lead to the folder that holds the container. If the
    // temporary folders are siblings, the name with ".dcp" added would land exactly on victim.dcp.
    const QString back = QStringLiteral("../../") + QFileInfo(q(m_outside.path())).fileName() + "/victim";
    // Names with either kind of slash, dot names, the empty name and an embedded null character
    // are refused outright with an empty path; they are not repaired into something usable.
    for (const QString& name : { back, QStringLiteral(".."), QStringLiteral("."), QString(),
             QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("x") + QChar(u'\0') + "y" }) {
        EXPECT_TRUE(QXDCPHelper::copyDcpAtPath(source, name).isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(readFile(outside("victim.dcp")), "keep");

    // Control characters and bidirectional controls never reach a stored profile's name.
    EXPECT_EQ(QXDCPHelper::copyDcpAtPath(source, QStringLiteral("a\nb")), QXDCPHelper::userDCPsPath() + "/ab.dcp");
    // Dropping U+202E and U+0007 leaves "cpcd.exe", and ".dcp" is still appended, so the stored
    // file ends in the profile extension whatever the name contains.
    EXPECT_EQ(QXDCPHelper::copyDcpAtPath(source, QStringLiteral("c\u202Epcd.exe\u0007")),
        QXDCPHelper::userDCPsPath() + "/cpcd.exe.dcp");
    // Nothing is left once both characters are removed, so this is refused just as an empty name
    // is.
    EXPECT_TRUE(QXDCPHelper::copyDcpAtPath(source, QStringLiteral("\r\u202E")).isEmpty());

    // A link planted in the user folder does not carry the copy outside.
    ASSERT_TRUE(QFile::link(outside("victim.dcp"), QXDCPHelper::userDCPsPath() + "/linked.dcp"));
    // The name itself is acceptable; the refusal comes from what already sits at the destination.
    // Writing through the link would have replaced the victim's content.
    EXPECT_TRUE(QXDCPHelper::copyDcpAtPath(source, "linked").isEmpty());
    EXPECT_EQ(readFile(outside("victim.dcp")), "keep");
}

TEST_F(QXDCPHelperTest, SystemProfilesMatchTheFirstCameraNameThatHasAny)
{
    // Filed under the camera's other name: its first name finds nothing.
    ASSERT_TRUE(writeFile(system("Adobe Standard/Canon EOS 550D Adobe Standard.dcp"), "s"));
    ASSERT_TRUE(writeFile(system("Adobe Standard/Nikon D800 Adobe Standard.dcp"), "n"));
    ASSERT_TRUE(writeFile(system("Adobe Standard/Canon EOS 550D notes.txt"), "t"));
    // The two folders are laid out differently: "Adobe Standard" is flat with the camera in each
    // file name, while "Camera" has a subfolder per camera. The text files and the other camera's
    // profiles are there to be left out.
    ASSERT_TRUE(writeFile(system("Camera/Canon EOS 550D/Canon EOS 550D Camera Faithful.dcp"), "f"));
    ASSERT_TRUE(writeFile(system("Camera/Canon EOS 550D/Canon EOS 550D Camera Neutral.DCP"), "n"));
    ASSERT_TRUE(writeFile(system("Camera/Canon EOS 550D/readme.txt"), "r"));
    ASSERT_TRUE(writeFile(system("Camera/Nikon D800/Nikon D800 Camera Flat.dcp"), "x"));
    ASSERT_TRUE(writeFile(system("Adobe Standard/Canon EOS Kiss X4 Camera Default.dcp"), "k"));

    // The search stops at the first of the camera's names that finds something. This one finds the
    // three EOS 550D profiles, and the profile filed under Kiss X4 is not added to them.
    const auto rebel = QXDCPHelper::getSystemDCPsForCameraName("Canon", "EOS Rebel T2i");
    ASSERT_TRUE(rebel);
    EXPECT_EQ(names(*rebel), (QStringList { "Adobe Standard", "Camera Faithful", "Camera Neutral" }));
    EXPECT_EQ(rebel->value(0).value(QXDCPHelper::PathKey).toString(),
        system("Adobe Standard/Canon EOS 550D Adobe Standard.dcp"));

    const auto nikon = QXDCPHelper::getSystemDCPsForCameraName("Nikon", "D800");
    ASSERT_TRUE(nikon);
    EXPECT_EQ(names(*nikon), (QStringList { "Adobe Standard", "Camera Flat" }));
    // The same camera asked for by a name that has a file of its own: that single profile is
    // returned and the EOS 550D ones are not.
    const auto kiss = QXDCPHelper::getSystemDCPsForCameraName("Canon", "EOS Kiss X4");
    ASSERT_TRUE(kiss);
    EXPECT_EQ(names(*kiss), QStringList { "Camera Default" });
    // An unknown camera in an existing folder gives an empty list, which is why the result can be
    // dereferenced. A missing folder, tested next, gives no list at all.
    EXPECT_TRUE(QXDCPHelper::getSystemDCPsForCameraName("Zevtest", "Z1")->isEmpty());

    QXDCPHelper::setSystemDCPsFolder(q(m_system.path()) + "/absent");
    EXPECT_TRUE(QXDCPHelper::systemDCPsPath().isEmpty());
    EXPECT_FALSE(QXDCPHelper::getSystemDCPsForCameraName("Canon", "EOS 550D"));
}

TEST_F(QXDCPHelperTest, DefaultProfilePerCamera)
{
    const QXDCPInfo canon { { QXDCPHelper::PathKey, "/p/canon.dcp" },
        { QXDCPHelper::NameKey, "Canon Look" } };
    const QXDCPInfo nikon { { QXDCPHelper::PathKey, "/p/nikon.dcp" },
        { QXDCPHelper::NameKey, "Nikon Look" } };
    EXPECT_FALSE(QXDCPHelper::getDefaultDcpInfoForCameraName("Canon", "EOS 550D"));
    QXDCPHelper::setAsDefaultDcpInfo(canon, "Canon", "EOS 550D");
    QXDCPHelper::setAsDefaultDcpInfo(nikon, "Nikon", "D800");
    // Neither this call nor the next may disturb the stored Nikon choice: no profile means nothing
    // to store, and an empty maker gives no key to store it under.
    QXDCPHelper::setAsDefaultDcpInfo(std::nullopt, "Nikon", "D800");
    QXDCPHelper::setAsDefaultDcpInfo(nikon, "", "D800");

    EXPECT_EQ(QXDCPHelper::getDefaultDcpInfoForCameraName("Canon", "EOS 550D"), canon);
    // Defaults are found by canonical key, so a repeated maker, other letter case or extra spaces
    // meet the same entry; "NIKON" with "D 800" becomes "nikond800".
    EXPECT_EQ(QXDCPHelper::getDefaultDcpInfoForCameraName("Canon", "Canon EOS 550D"), canon);
    EXPECT_EQ(QXDCPHelper::getDefaultDcpInfoForCameraName("NIKON", "D 800"), nikon);
    EXPECT_FALSE(QXDCPHelper::getDefaultDcpInfoForCameraName("Canon", "EOS 600D"));
    EXPECT_FALSE(QXDCPHelper::getDefaultDcpInfoForCameraName("", "D800"));
    EXPECT_EQ(QXDCPHelper::defaultDCPsPath(), q(m_container.path()) + "/defaultDCPs.plist");
    EXPECT_TRUE(QFileInfo::exists(QXDCPHelper::defaultDCPsPath()));

    // Replacing one camera's default keeps the other's.
    QXDCPHelper::setAsDefaultDcpInfo(nikon, "Canon", "EOS 550D");
    EXPECT_EQ(QXDCPHelper::getDefaultDcpInfoForCameraName("Canon", "EOS 550D"), nikon);
    EXPECT_EQ(QXDCPHelper::getDefaultDcpInfoForCameraName("Nikon", "D800"), nikon);

    // An unreadable file answers nothing rather than failing.
    ASSERT_TRUE(writeFile(QXDCPHelper::defaultDCPsPath(), "not a property list"));
    // Nikon had a default until the file was overwritten, so the empty answer comes from the
    // unreadable content and not from a camera never stored.
    EXPECT_FALSE(QXDCPHelper::getDefaultDcpInfoForCameraName("Nikon", "D800"));

    // A new choice never writes over it: the unreadable file moves aside, whole.
    QXDCPHelper::setAsDefaultDcpInfo(canon, "Canon", "EOS 550D");
    EXPECT_EQ(QXDCPHelper::getDefaultDcpInfoForCameraName("Canon", "EOS 550D"), canon);
    const QString aside = q(m_container.path()) + "/defaultDCPs.unreadable.plist";
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << aside.toStdString();
    EXPECT_EQ(kept.readAll(), QByteArray("not a property list"));
}
