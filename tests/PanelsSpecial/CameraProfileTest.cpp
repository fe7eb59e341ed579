/*
 * Tests how a raw document chooses, loads, deletes and remembers its camera profile. Each test
 * starts with a freshly written DNG, opens it as a document and takes the profile control from its
 * develop panel. Profiles are made on the spot by writing a DNG with an embedded profile and
 * extracting it, then brought in through the menu, a file dialog or a direct call. The outcome is
 * checked where it leaves a trace: the layer's profile parameter, the button text, the user's
 * profile folder, the stored defaults and the history level. The document has to settle after a
 * change before these are read.
 */
#include "tests/PanelsSpecial/Support/RawDocumentTestSupport.h"

#include "Classes/Panels/Special/RawDevelop/QXDCPParameterViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "ravx/metadata/DcpProfile.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace filepanelstest;
using namespace rawdocumenttest;

namespace {

using DCPControl = QXDCPParameterViewController;

class CameraProfileTest : public RawDocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the helpers used below belong to it.
        RawDocumentTest::SetUp();
        raw = open(writeDng(QStringLiteral("mosaic.dng")));
        ASSERT_TRUE(raw);
        // In use, as a workspace leaves it, so that its changes render.
        developLayer(raw)->setHidden(false);
        settle(raw);
        panel = showPanel(raw);
        control = panel->dcpParameterViewController();
        ASSERT_TRUE(control);
    }
    // A profile file taken out of a DNG that embeds one.
    QString profileFile(const QString& name)
    {
        // The given name serves both as the profile's name inside the DNG and as the name of the
        // extracted file.
        fixtures::DngProfile profile;
        profile.name = name.toStdString();
        const QString dng = writeDng(name + QStringLiteral(".source.dng"), profile);
        const QString dcp = file(name + QStringLiteral(".dcp"));
        // A fatal assertion would not compile here, because it returns without a value. A failure
        // is recorded and the path is returned all the same.
        EXPECT_TRUE(QXImageUtils::extractDcpFromDng(dng, dcp));
        return dcp;
    }
    quint64 level() const { return raw->historyManager()->currentLevelOfHistory(); }
    QStringList userProfiles() const { return filesIn(QXDCPHelper::userDCPsPath()); }
    // Gives the first entry whose title matches exactly, or null. The menu is asked for on each
    // call, so a menu rebuilt in the meantime is seen.
    std::shared_ptr<QXSuperMenuItem> item(const QString& title) const
    {
        for (const auto& entry : control->dcpMenu()->items())
            if (entry->title() == title)
                return entry;
        return nullptr;
    }

    std::shared_ptr<QXDocument> raw;
    QXRawDevelopViewController* panel = nullptr;
    DCPControl* control = nullptr;
};

} // namespace

TEST_F(CameraProfileTest, ANewRawImageStartsWithTheDefaultAndAForeignProfileShowsItsName)
{
    EXPECT_EQ(control->dcpButton()->text(), QStringLiteral("Zevrane Default"));
    ASSERT_TRUE(profileParameter(raw));
    ASSERT_TRUE(control->getSelectedMenuItem());
    EXPECT_EQ(control->getSelectedMenuItem()->title(), QStringLiteral("Zevrane Default"));

    // A preset's profile that is not among the menu's entries.
    profileParameter(raw)->setOptionalData(QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, QStringLiteral("/nowhere/Foreign.dcp") },
                                               { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, QStringLiteral("Foreign Look") } },
        QXIPParameter::OptionalDataFileInfo);
    settle(raw);
    // The path belongs to no entry, so nothing is selected, and the button falls back to the
    // original file name stored with the parameter.
    EXPECT_FALSE(control->getSelectedMenuItem());
    EXPECT_EQ(control->dcpButton()->text(), QStringLiteral("Foreign Look"));

    struct Case {
        QString title, label;
    };
    // Thirty characters is the longest title shown whole. With one more, the label keeps the first
    // 30 and adds three dots, which makes 33 characters.
    const QString thirty(30, u'a');
    for (const Case& c : { Case { thirty, thirty }, Case { thirty + u'b', thirty + QStringLiteral("...") },
             Case { QStringLiteral("Short"), QStringLiteral("Short") } })
        EXPECT_EQ(QXUserDCPMenuItem::labelForTitle(c.title), c.label);
}

TEST_F(CameraProfileTest, TheSystemFolderSettingGivesThisCameraItsExternalProfiles)
{
    EXPECT_FALSE(item(QStringLiteral("EXTERNAL PROFILES"))) << "no system folder on this desktop";
    QTemporaryDir system;
    // Profiles are looked up in a folder named after the camera, below "Camera" in the system
    // folder.
    ASSERT_TRUE(QDir(system.path()).mkpath(QStringLiteral("Camera/Zevtest Mosaic One")));
    // The file is called "Camera Vivid" while the profile inside it is named "Vivid". The entry,
    // the parameter and the button all show the file's name.
    const QString external = system.path() + QStringLiteral("/Camera/Zevtest Mosaic One/Camera Vivid.dcp");
    ASSERT_TRUE(QFile::copy(profileFile(QStringLiteral("Vivid")), external));
    QXDCPHelper::setSystemDCPsFolder(system.path());
    // The next processor update drops the control's cached list.
    QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorDidUpdate, raw->imageProcessor().get());
    const auto vivid = item(QStringLiteral("Camera Vivid"));
    EXPECT_TRUE(item(QStringLiteral("EXTERNAL PROFILES")));
    ASSERT_TRUE(vivid);
    // The menu is opened before the item is performed, as it would be for a user. The event loop
    // then runs briefly before the document is settled.
    control->dcpButtonAction();
    control->dcpMenu()->performItem(*vivid);
    testsupport::spinEventLoop(20);
    settle(raw);
    EXPECT_EQ(profileName(raw), QStringLiteral("Camera Vivid"));
    EXPECT_EQ(control->dcpButton()->text(), QStringLiteral("Camera Vivid"));
    // The folder is a static setting, not part of the fixture, so it is put back before the next
    // test.
    QXDCPHelper::setSystemDCPsFolder({});
}

TEST_F(CameraProfileTest, LoadingAProfileTwiceAlertsAndChangesNothing)
{
    const QString source = profileFile(QStringLiteral("Portrait"));
    const quint64 before = level();
    // Starting the action only brings up the file dialog; the file is chosen in the next line.
    ASSERT_TRUE(control->loadCustomDCPAction());
    ASSERT_TRUE(chooseInFileDialog(source));
    settle(raw);
    EXPECT_EQ(userProfiles(), QStringList { QStringLiteral("Portrait.dcp") });
    EXPECT_EQ(profileName(raw), QStringLiteral("Portrait"));
    // Copying the file into the user's folder and selecting the profile together make one undo
    // step.
    EXPECT_EQ(level(), before + 1);
    EXPECT_EQ(control->dcpButton()->text(), QStringLiteral("Portrait"));
    ASSERT_TRUE(item(QStringLiteral("Portrait")));
    EXPECT_EQ(item(QStringLiteral("Portrait"))->state(), QXSuperMenuItem::OnState);
    // The folder of the chosen file is remembered as a URL string, so it is converted back to a
    // local path before the comparison.
    EXPECT_EQ(QUrl(QXUserDefaults::standard().stringForKey(DCPControl::kQXDCPLastDirURLKey)).toLocalFile(),
        QFileInfo(source).absolutePath());

    // The same file again, this time without the dialog. The name is already in the user's folder,
    // so the call returns false with an alert, and the level stays at the one step counted from
    // the first load.
    EXPECT_FALSE(control->loadCustomDCPFromPath(source));
    EXPECT_TRUE(takeAlert().contains(DCPControl::kSameNameAlert));
    settle(raw);
    EXPECT_EQ(level(), before + 1);
    EXPECT_EQ(userProfiles(), QStringList { QStringLiteral("Portrait.dcp") });

    // Something that only calls itself a profile is not copied.
    QFile fake(file(QStringLiteral("Fake.dcp")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("IIRC but nothing more");
    // Closed first, so that the bytes are on disk when the control reads the file.
    fake.close();
    EXPECT_FALSE(control->loadCustomDCPFromPath(fake.fileName()));
    EXPECT_FALSE(takeAlert().isEmpty());
    EXPECT_EQ(userProfiles(), QStringList { QStringLiteral("Portrait.dcp") });
}

TEST_F(CameraProfileTest, ExtractingFromADngTakesItsEmbeddedProfileOrSaysItHasNone)
{
    fixtures::DngProfile embedded;
    embedded.name = "Embedded Look";
    const QString with = writeDng(QStringLiteral("With Profile.dng"), embedded);
    // A file called a DNG that is none carries no profile to take.
    const QString without = file(QStringLiteral("Plain.dng"));
    ASSERT_TRUE(fixtures::writeTiff(without.toStdString(), 64, 64, fixtures::gradient(64, 64)));
    const QImage before = preview(raw);

    // The failing case comes first, while the user's folder is still empty, so the check below
    // also shows that a failed extraction leaves no file behind.
    EXPECT_FALSE(control->loadDCPFromDNGAtPath(without));
    EXPECT_TRUE(takeAlert().contains(DCPControl::kExtractFailedAlert));
    EXPECT_TRUE(userProfiles().isEmpty());

    ASSERT_TRUE(control->loadDCPFromDNGAction());
    ASSERT_TRUE(chooseInFileDialog(with));
    settle(raw);
    // The extracted file is named after the DNG, not after the embedded profile: "With Profile"
    // appears here and in the parameter, and "Embedded Look" in neither.
    EXPECT_EQ(userProfiles(), QStringList { QStringLiteral("With Profile.dcp") });
    // Parses the copy in the user's folder, which shows that it is a readable profile and not
    // merely a file with the right name.
    EXPECT_TRUE(ravx::readDcpFile(QFile::encodeName(QXDCPHelper::userDCPsPath() + QStringLiteral("/With Profile.dcp")).toStdString()));
    EXPECT_EQ(profileName(raw), QStringLiteral("With Profile"));
    EXPECT_NE(preview(raw), before) << "the image is developed with the new profile";
    // Extraction remembers its last folder under a key of its own, separate from the one used when
    // a profile file is loaded.
    EXPECT_EQ(QUrl(QXUserDefaults::standard().stringForKey(DCPControl::kQXDCPDngLastDirURLKey)).toLocalFile(), files.path());
}

TEST_F(CameraProfileTest, DeletingRefusesALinkOutAndDeletingTheSelectedProfileGoesBackToTheDefault)
{
    const QString source = profileFile(QStringLiteral("Landscape"));
    ASSERT_TRUE(control->loadCustomDCPFromPath(source));
    settle(raw);
    const QString outside = profileFile(QStringLiteral("Elsewhere"));
    const QString link = QXDCPHelper::userDCPsPath() + QStringLiteral("/Linked.dcp");
    // The link lies inside the user's folder but points to a file outside it.
    ASSERT_TRUE(QFile::link(outside, link));
    // The link was put on disk behind the control's back, so the list of profiles, the menu and
    // the selection are each brought up to date by hand.
    QXDCPHelper::reloadUserDCPs();
    control->reloadDCPMenu();
    control->validateSelection();

    // Two refusals follow: first a link that leads out of the user's folder, then the outside file
    // given by its own path. In both cases the target has to survive, and the link itself stays as
    // well.
    EXPECT_FALSE(control->deleteUserDCP({ { QXDCPHelper::PathKey, link }, { QXDCPHelper::NameKey, QStringLiteral("Linked") } }, false));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(control->deleteUserDCP({ { QXDCPHelper::PathKey, outside }, { QXDCPHelper::NameKey, QStringLiteral("Elsewhere") } }, false));
    EXPECT_TRUE(QFileInfo::exists(outside));

    // Through the entry's delete button and the sheet.
    const auto landscape = std::dynamic_pointer_cast<QXUserDCPMenuItem>(item(QStringLiteral("Landscape")));
    ASSERT_TRUE(landscape);
    EXPECT_EQ(landscape->state(), QXSuperMenuItem::OnState);
    // Read after the profile was loaded, so the one step expected at the end is the deletion
    // together with the return to the default.
    const quint64 before = level();
    landscape->deleteAction();
    QMessageBox* sheet = nullptr;
    // The sheet may appear in a later pass of the event loop, so the visible top-level message box
    // is searched for repeatedly.
    ASSERT_TRUE(effectpanelstest::waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                sheet = box;
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->text(), QStringLiteral("Are you sure you want to delete 'Landscape'?"));
    ASSERT_EQ(sheet->buttons().size(), 2);
    // The button is found by its text, because the order of a message box's buttons depends on the
    // platform.
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : sheet->buttons())
        if (button->text() == QStringLiteral("Delete"))
            remove = button;
    ASSERT_TRUE(remove);
    remove->click();
    settle(raw);
    EXPECT_FALSE(QFileInfo::exists(QXDCPHelper::userDCPsPath() + QStringLiteral("/Landscape.dcp")));
    EXPECT_EQ(profileName(raw), QStringLiteral("Zevrane Default"));
    EXPECT_EQ(control->dcpButton()->text(), QStringLiteral("Zevrane Default"));
    EXPECT_EQ(level(), before + 1);
}

TEST_F(CameraProfileTest, OpeningAndClosingTheMenuChangesNothing)
{
    const quint64 before = level();
    // A copy of the profile data from before the menu opens. Comparing it afterwards catches a
    // change that leaves the history level alone.
    const auto data = profileParameter(raw)->optionalData();
    control->dcpButtonAction();
    ASSERT_TRUE(control->dcpMenu()->isShown());
    // An open menu puts the history into temporary mode, and closing it has to end that mode
    // without leaving a step behind.
    EXPECT_TRUE(raw->historyManager()->temporaryHistoryMode());
    control->dcpMenu()->close();
    testsupport::spinEventLoop(20);
    settle(raw);
    EXPECT_FALSE(raw->historyManager()->temporaryHistoryMode());
    EXPECT_EQ(level(), before);
    EXPECT_EQ(profileParameter(raw)->optionalData(), data);
    EXPECT_FALSE(control->dcpButton()->pushed());
}

TEST_F(CameraProfileTest, TheDefaultForThisCameraIsStoredAtomicallyAndANewDocumentStartsWithIt)
{
    ASSERT_TRUE(control->loadCustomDCPFromPath(profileFile(QStringLiteral("Studio"))));
    settle(raw);
    // The stored file is written whole: a stray temporary file never stands in for it.
    control->setAsDefaultForThisCameraAction();
    // The defaults are a property list holding one map, keyed by the camera's canonical name,
    // which is built from make and model. Each value is itself a map with the profile's data,
    // including its original file name.
    const auto stored = QXPropertyList::readFile(QXDCPHelper::defaultDCPsPath());
    ASSERT_TRUE(stored && stored->typeId() == QMetaType::QVariantMap);
    const auto key = QXDCPHelper::canonizeCameraName(QStringLiteral("Zevtest"), QStringLiteral("Mosaic One"));
    ASSERT_TRUE(key);
    EXPECT_EQ(stored->toMap().value(*key).toMap().value(QXIPParameter::kQXParameterOptionalDataOrigFileNameKey).toString(),
        QStringLiteral("Studio"));
    // Filtering the container's files by the name would also catch a temporary file left over from
    // writing; only the final file may remain.
    EXPECT_EQ(filesIn(container.path()).filter(QStringLiteral("defaultDCPs")), QStringList { QStringLiteral("defaultDCPs.plist") });

    // A second DNG written by the same helper comes from the same camera, so the new document has
    // to pick up the stored profile without a choice being made in its panel.
    const auto next = open(writeDng(QStringLiteral("second.dng")));
    ASSERT_TRUE(next);
    EXPECT_EQ(profileName(next), QStringLiteral("Studio"));
    auto* nextPanel = showPanel(next);
    EXPECT_EQ(nextPanel->dcpParameterViewController()->dcpButton()->text(), QStringLiteral("Studio"));
}
