/*
 * Checks what the shared core locator answers when it is asked for an object by interface. Answers
 * are judged by their exact class, so a subclass in the place of its base fails. The plain form
 * goes through a table of interfaces and gives new objects, apart from the layer limits, which are
 * one object for the process. The form with parameters builds processors from a file location and
 * images from a QImage, and refuses other interfaces. The last test puts a second locator on top
 * of the core one to see whose answer is used.
 */
#include "QXCore/QXCoreInjectorService.h"

#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXZev17Processor.h"
#include "QXCore/ImageProcessing/QXZev18Processor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "Platform/QXFileManager.h"
#include "TestSupport.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <typeinfo>

namespace {

// Declared only in this test, so the locator cannot have an entry for it and has to answer null.
class ApplicationOnlyProtocol {
public:
    virtual ~ApplicationOnlyProtocol() = default;
};

// The exact class of an answer, whatever interface it was asked by.
template <typename Protocol> const std::type_info& classOf(const std::shared_ptr<Protocol>& object)
{
    // Dereferencing gives the class of the object itself, not of the pointer. A null answer
    // becomes the type void, which matches no expected class, so the check fails instead of
    // throwing.
    return object ? typeid(*object) : typeid(void);
}

// Points the container directory at a temporary folder for the length of each test. TearDown
// resets it before the member that owns the folder is destroyed.
class CoreInjectorServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(container.isValid());
        qxfile::setContainerDirectory(container.path());
    }
    void TearDown() override { qxfile::setContainerDirectory(QString()); }
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    // The process-wide locator, held as const, so tests can ask it for objects but not register
    // factories that later tests would see.
    const QXCoreInjectorService& locator = QXCoreInjectorService::shared();
};

// Checks one table entry: the class, a new object per request, and null once parameters are given.
template <typename Protocol> void expectNewObjectsOf(const QXBaseInjectorService& locator, const std::type_info& expected)
{
    // Adds the interface's name to a failure, since every entry runs through the same lines.
    SCOPED_TRACE(typeid(Protocol).name());
    const auto first = locator.makeInstanceByProtocol<Protocol>();
    // The first object is still alive here, so the second cannot get its address by reuse and the
    // comparison is sound.
    const auto second = locator.makeInstanceByProtocol<Protocol>();
    ASSERT_TRUE(first);
    EXPECT_EQ(classOf(first), expected);
    EXPECT_NE(first, second) << "a new object on every request";
    // The table is for the plain form only.
    EXPECT_FALSE(locator.makeInstanceByProtocol<Protocol>(QVariantMap { { QStringLiteral("any"), 1 } }));
}

} // namespace

TEST_F(CoreInjectorServiceTest, AnswersEveryInterfaceOfItsTable)
{
    expectNewObjectsOf<QXHDRImageProcessorProtocol>(locator, typeid(QXHDRProcessor));
    expectNewObjectsOf<QXZivezor18ImageProcessorProtocol>(locator, typeid(QXZivezor18Processor));
    expectNewObjectsOf<QXZev18ImageProcessorProtocol>(locator, typeid(QXZev18Processor));
    expectNewObjectsOf<QXHDRSettingsProtocol>(locator, typeid(QXHDRSettings));
    expectNewObjectsOf<QXPresetModelProtocol>(locator, typeid(QXPreset));
    expectNewObjectsOf<QXLayerStateModelProtocol>(locator, typeid(QXLayerState));
    expectNewObjectsOf<QXPresetGroupModelProtocol>(locator, typeid(QXPresetGroup));
    expectNewObjectsOf<QXWorkspaceModelProtocol>(locator, typeid(QXWorkspace));
    expectNewObjectsOf<QXLayerProtocol>(locator, typeid(QXIPLayer));
    expectNewObjectsOf<QXHistoryManagerProtocol>(locator, typeid(QXHistoryManager));

    // The two processors that can come from a file still answer the plain form with new objects.
    const auto plain = locator.makeInstanceByProtocol<QXImageProcessorProtocol>();
    // The exact class matters because the earlier and later editors' processors can be asked for
    // by interfaces of their own.
    EXPECT_EQ(classOf(plain), typeid(QXRavxProcessor));
    EXPECT_NE(plain, locator.makeInstanceByProtocol<QXImageProcessorProtocol>());
    EXPECT_EQ(classOf(locator.makeInstanceByProtocol<QXZev17ImageProcessorProtocol>()), typeid(QXZev17Processor));

    // New objects are empty: settings at their defaults, a plain adjustment layer, no image.
    const auto settings = locator.makeInstanceByProtocol<QXHDRSettingsProtocol>();
    // Settings are compared through their dictionaries, which covers the stored values without
    // naming them.
    EXPECT_EQ(settings->dictionaryRepresentation(), QXHDRSettings::defaultSettings().dictionaryRepresentation());
    EXPECT_EQ(std::dynamic_pointer_cast<QXIPLayer>(locator.makeInstanceByProtocol<QXLayerProtocol>())->layerType(), 0u);
    const auto hdr = std::dynamic_pointer_cast<QXHDRProcessor>(locator.makeInstanceByProtocol<QXHDRImageProcessorProtocol>());
    ASSERT_TRUE(hdr);
    EXPECT_FALSE(hdr->isLoaded());
    EXPECT_FALSE(hdr->hdrSettings());
    EXPECT_TRUE(hdr->paths().isEmpty());

    // The layer limits are the process's one object.
    const auto limits = locator.makeInstanceByProtocol<QXLayerSettingsProtocol>();
    // Compares addresses: the shared pointer has to lead to the static settings object and not to
    // a copy.
    EXPECT_EQ(limits.get(), &QXLayerSettings::settings());
    EXPECT_EQ(limits, locator.makeInstanceByProtocol<QXLayerSettingsProtocol>());

    EXPECT_FALSE(locator.makeInstanceByProtocol<ApplicationOnlyProtocol>()) << "an interface of the applications";
    // An empty parameter map must not change the answer for an unknown interface.
    EXPECT_FALSE(locator.makeInstanceByProtocol<ApplicationOnlyProtocol>(QVariantMap {}));
}

// Passes parameters to the locator: a file location for processors, a QImage for images.
TEST_F(CoreInjectorServiceTest, ProcessorsFromAFileAndImagesFromAQImage)
{
    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("a.jpg");
    // Width and height differ, so a canvas with its sides swapped would fail the size check below.
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 60, 52, fixtures::gradient(60, 52)));
    const QString path = QString::fromStdString(jpeg);

    // The location may be a path string or a URL. A missing file still yields a processor, only
    // one that is not loaded.
    const struct {
        const char* what;
        QVariant location;
        bool loaded;
    } locations[] = {
        { "a path", path, true },
        { "a file URL", QUrl::fromLocalFile(path), true },
        { "a missing file", QStringLiteral("/no/such/image.jpg"), false },
    };
    for (const auto& c : locations) {
        SCOPED_TRACE(c.what);
        const QVariantMap params { { QXCoreInjectorService::kQXRavxImageUrlKey, c.location } };
        const auto base = std::dynamic_pointer_cast<QXRavxProcessor>(
            locator.makeInstanceByProtocol<QXImageProcessorProtocol>(params));
        ASSERT_TRUE(base);
        // Cast back to the interface, as the class must be read from the object whatever pointer
        // leads to it.
        EXPECT_EQ(classOf(std::static_pointer_cast<QXImageProcessorProtocol>(base)), typeid(QXRavxProcessor));
        EXPECT_EQ(base->isLoaded(), c.loaded);
        const auto earlier = std::dynamic_pointer_cast<QXZev17Processor>(
            locator.makeInstanceByProtocol<QXZev17ImageProcessorProtocol>(params));
        ASSERT_TRUE(earlier);
        EXPECT_EQ(earlier->isLoaded(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(base->canvasSize(), QSizeF(60, 52));
        }
        EXPECT_FALSE(locator.makeInstanceByProtocol<QXZivezor18ImageProcessorProtocol>(params))
            << "the current editor's processor is never made from a file here";
    }
    // Without a location the answer is an empty processor, not null, unlike the image case below.
    const auto empty = std::dynamic_pointer_cast<QXRavxProcessor>(
        locator.makeInstanceByProtocol<QXImageProcessorProtocol>(QVariantMap {}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isLoaded());

    // The pixels are never filled in; only the size of 7 by 5 is read back.
    const QImage picture(7, 5, QImage::Format_RGB32);
    const auto image = locator.makeInstanceByProtocol<QXImageProtocol>(
        QVariantMap { { QXCoreInjectorService::kNSImageKey, picture } });
    ASSERT_TRUE(image);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPImage>(image));
    EXPECT_EQ(image->imageWidth(), 7u);
    EXPECT_EQ(image->imageHeight(), 5u);
    // An image needs a QImage under its key. A map without the key, a value of another type and
    // the plain form all give null.
    EXPECT_FALSE(locator.makeInstanceByProtocol<QXImageProtocol>(QVariantMap {}));
    EXPECT_FALSE(locator.makeInstanceByProtocol<QXImageProtocol>(
        QVariantMap { { QXCoreInjectorService::kNSImageKey, QStringLiteral("not an image") } }));
    EXPECT_FALSE(locator.makeInstanceByProtocol<QXImageProtocol>());
}

TEST_F(CoreInjectorServiceTest, WithoutAFileTheAskedLocatorsOwnAnswerIsUsed)
{
    // A locator of its own with the core one as its parent, so the registration below stays out of
    // the shared locator.
    QXBaseInjectorService application(&locator);
    application.registerFactory<QXImageProcessorProtocol>([] { return QXRavxProcessor::create<QXZev18Processor>(); });
    // The map holds no file, so the request comes down to the plain form. It has to be put to the
    // locator that was asked, whose factory makes the later class, and not to the parent that
    // handles the parameters.
    const auto answer = application.makeInstanceByProtocol<QXImageProcessorProtocol>(QVariantMap {});
    EXPECT_EQ(classOf(answer), typeid(QXZev18Processor));
    // The parent still answers with its own class, so the child's factory has not leaked upwards.
    EXPECT_EQ(classOf(locator.makeInstanceByProtocol<QXImageProcessorProtocol>(QVariantMap {})), typeid(QXRavxProcessor));
}
