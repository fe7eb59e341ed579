/*
 * Checks the document model without saving: the history it makes on demand, the notifications its
 * setters post, the services it can do without, and the rules for types, names and sizes. History
 * and services come through a locator shared by the process and installed before the suite runs,
 * so a test that removes it must put it back. Notifications are gathered in posting order in a
 * list the assertions read.
 */
#include <gtest/gtest.h>

#include "Classes/Document/QXCommonHelper.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Document/QXImageModel.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZev18ImageProcessorProtocol.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QStringList>

namespace {

class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared()); }

    // Names posted with the document as sender, in order.
    QStringList recordPosts(const std::shared_ptr<QXDocument>& document, const QStringList& names)
    {
        // The returned list is a copy taken before anything is posted; the tests read the posted
        // member, which the observers go on filling.
        for (const QString& name : names)
            observers.emplace_back(name, document->documentObject(),
                [this](const QXNotification& notification) { posted.append(notification.name); });
        return posted;
    }

    // An observer listens only while it lives, so they are held here until the test ends.
    std::vector<QXNotificationObserver> observers;
    QStringList posted;
};

} // namespace

TEST_F(DocumentTest, HistoryIsMadeOnDemandAndTheAlternateOneWins)
{
    auto document = QXDocument::create();
    // Asked before historyManager, because that call would itself create the history whose absence
    // is checked next.
    EXPECT_FALSE(document->hasChanges()) << "a fresh document answers without making a history";
    EXPECT_FALSE(document->ownHistoryManager());

    recordPosts(document, { QXDocumentNotification::QXMainModelDidChangeHistoryManagerNotification });
    auto alternate = document->newHistoryManager();
    document->setAlternateHistoryManager(alternate);
    // Setting the same object again is no change. The first call and the later reset to null make
    // up the two posts expected at the end.
    document->setAlternateHistoryManager(alternate);
    EXPECT_EQ(document->historyManager(), alternate);
    EXPECT_FALSE(document->ownHistoryManager()) << "the alternate history does not make the own one";
    document->setAlternateHistoryManager(nullptr);
    const auto own = document->historyManager();
    ASSERT_TRUE(own);
    EXPECT_NE(own, alternate);
    EXPECT_EQ(document->historyManager(), own);
    EXPECT_EQ(posted.size(), 2) << "one post per real change; the own history is made without one";
}

TEST_F(DocumentTest, SettersPostOnlyOnRealChangesWrapperFirst)
{
    auto document = QXDocument::create();
    // The processor's name is registered before the wrapper's, the reverse of the expected result,
    // so the recorded order comes from the posting and not from the registration.
    recordPosts(document, { QXDocumentNotification::didChangeImageProcessor(),
                              QXDocumentNotification::didChangeImageProcessorWrapper(),
                              QXDocumentNotification::kQXMainModelOriginalImageNameDidChange,
                              QXDocumentNotification::kQXProcessedThumbnailDidChange });
    auto processor = QXRavxProcessor::create();
    document->setImageProcessor(processor);
    document->setImageProcessor(processor);
    document->setOriginalImageName(QStringLiteral("a.jpg"));
    document->setOriginalImageName(QStringLiteral("a.jpg"));
    EXPECT_EQ(posted,
        QStringList({ QXDocumentNotification::didChangeImageProcessorWrapper(),
            QXDocumentNotification::didChangeImageProcessor(),
            QXDocumentNotification::kQXMainModelOriginalImageNameDidChange }));

    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    document->setProcessedThumbnail(std::make_shared<QXIPImage>(red));
    // This call fills the preview cache with an 8 by 4 picture; if the next thumbnail did not
    // clear it, the second check would still see 8 by 4 instead of 2 by 6.
    EXPECT_EQ(document->preview().size(), QSize(8, 4));
    QImage blue(2, 6, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    document->setProcessedThumbnail(std::make_shared<QXIPImage>(blue));
    EXPECT_EQ(document->preview().size(), QSize(2, 6)) << "a new thumbnail clears the cached preview";
}

TEST_F(DocumentTest, RunWithoutHistoryGivesTheCountBack)
{
    auto document = QXDocument::create();
    const auto history = document->historyManager();
    history->setDisableHistoryRegistration(true);
    bool ran = false;
    // Must leave the setting as it was found: still off afterwards, yet on again after one call
    // with false, which a hold left behind by the block would prevent.
    document->runBlockWithoutHistoryRegistration([&] {
        ran = true;
        EXPECT_TRUE(history->disableHistoryRegistration());
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(history->disableHistoryRegistration()) << "a caller that had it off keeps it off";
    history->setDisableHistoryRegistration(false);
    EXPECT_FALSE(history->disableHistoryRegistration());
}

TEST_F(DocumentTest, ServicesTheLocatorCannotMakeStayEmpty)
{
    auto document = QXZevDocument::create<QXZevDocument>();
    EXPECT_TRUE(document->appState());
    // A service that cannot be made is reported as null, and the action relying on it returns
    // false instead of failing.
    EXPECT_FALSE(document->validator());
    EXPECT_FALSE(document->reaction());
    EXPECT_FALSE(document->reactionQXUIIdMaskClear({})) << "no commands object: nothing is consumed";
    EXPECT_TRUE(document->exportService());
    EXPECT_EQ(document->imageProcessorConcreteProtocol(), std::type_index(typeid(QXZev18ImageProcessorProtocol)));
}

TEST_F(DocumentTest, ATextureWithoutAHistoryIsUsedWhereItLies)
{
    // No locator can make a history: the texture is not copied anywhere, nor is a null history used.
    QXInjectorService::setSharedCoreLocator(nullptr);
    auto document = QXZevDocument::create<QXZevDocument>();
    const QUrl url = document->cachedUrlForPath(QStringLiteral("/textures/grain.png"));
    // Put back before the result is checked, with no ASSERT in between that could leave early, so
    // later tests find the locator in place.
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    EXPECT_EQ(url, QUrl::fromLocalFile(QStringLiteral("/textures/grain.png")));
}

TEST_F(DocumentTest, FittingKeepsTheAspectUnderFourMegapixels)
{
    // 4000 by 3000 is 12 million pixels, so each side shrinks by the square root of 4/12, about
    // 0.577, giving 2309 by 1732 in whole numbers. 2000 by 2000 is exactly 4 million and stays as
    // it is, so the limit itself is allowed.
    EXPECT_EQ(QXImageModel::fittedSize(QSizeF(4000, 3000)), QSizeF(2309, 1732));
    EXPECT_EQ(QXImageModel::fittedSize(QSizeF(2000, 2000)), QSizeF(2000, 2000));
    EXPECT_EQ(QXImageModel::fittingSizeForSize(QSizeF(4000, 3000)), QSizeF(4000, 3000)) << "no device needs it here";
}

TEST_F(DocumentTest, DocumentTypesComeFromTheBundle)
{
    EXPECT_EQ(QXCommonHelper::documentExtension(), QStringLiteral("zvrn"));
    EXPECT_TRUE(QXCommonHelper::imageExtensions().contains(QStringLiteral("jpg")));
    EXPECT_EQ(QXDocument::allowedExtensionsForDocumentType(QStringLiteral("PresetPack")), QStringList { "zvpack" });
    // An empty type still gives a list, with the project extension first.
    EXPECT_EQ(QXDocument::allowedExtensionsForDocumentType(QString()).first(), QStringLiteral("zvrn"));
    // The extension is matched without regard to case.
    EXPECT_EQ(QXDocument::typeForURL(QUrl::fromLocalFile("/x/a.ZVRN")), QXDocument::kQXProjectDocumentType);
    EXPECT_EQ(QXDocument::typeForURL(QUrl::fromLocalFile("/x/a.jpg")), QXDocument::kQXImageDocumentType);
}

TEST_F(DocumentTest, AProjectsNameEndsInTheDocumentExtension)
{
    // The extension is added, not exchanged: trip.jpg becomes trip.jpg.zvrn, and the .2 of v1.2
    // stays part of the name. A name already ending in it, in either case, is kept as typed.
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = { { "/p/trip.zvrn", "/p/trip.zvrn" }, { "/p/trip.ZVRN", "/p/trip.ZVRN" }, { "/p/trip", "/p/trip.zvrn" },
        { "/p/trip.jpg", "/p/trip.jpg.zvrn" }, { "/p/v1.2", "/p/v1.2.zvrn" } };
    for (const auto& c : cases)
        EXPECT_EQ(QXCommonHelper::pathWithDocumentExtension(QString::fromLatin1(c.typed)), QString::fromLatin1(c.saved));
}
