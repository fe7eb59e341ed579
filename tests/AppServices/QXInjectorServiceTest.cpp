/*
 * Checks how a class is found for a protocol and how the new object gets its document. Classes are
 * registered by name, and a locator's tables map a protocol to such a name; a product subclass is
 * preferred if one is registered under the prefixed name. When no table answers, the locator asks
 * its core locator, if it has one. A document passed to the call is handed to the objects that
 * accept content.
 */
#include <gtest/gtest.h>

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Platform/QXFileManager.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "tests/common/TestSupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

class PanelProtocol {
public:
    virtual ~PanelProtocol() = default;
    virtual QString name() const = 0;
};
class QXPanel : public PanelProtocol {
public:
    QString name() const override { return "QXPanel"; }
};
class QXZevPanel : public QXPanel {
public:
    QString name() const override { return "QXZevPanel"; }
};
// The one panel here that also takes a document; it keeps the pointer so that a test can compare
// it with the one passed in.
class QXPlainView : public PanelProtocol, public QXContentProtocol {
public:
    QString name() const override { return "QXPlainView"; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& model) override { mainModel = model; }
    std::shared_ptr<QXMainModelProtocol> mainModel;
};
// The locator only hands the document on and never calls it, so any distinct address will do.
std::shared_ptr<QXMainModelProtocol> someDocument()
{
    auto owner = std::make_shared<int>(0);
    // The shared pointer owns the int but points to it under another type. This gives a valid,
    // unique address for comparison, which must never be dereferenced.
    return std::shared_ptr<QXMainModelProtocol>(owner, reinterpret_cast<QXMainModelProtocol*>(owner.get()));
}

} // namespace

TEST(QXProperClass, NamesTakeTheProductPrefixOnce)
{
    EXPECT_EQ(QXProperClass::properClassName("QXDocument"), "QXZevDocument");
    EXPECT_EQ(QXProperClass::properClassName("QXZevDocument"), "QXZevDocument");
    EXPECT_EQ(QXProperClass::properClassName("NSView"), "NSView");
    // The prefix goes in right after QX wherever that stands in the name, not just at the start. A
    // name without QX, such as NSView, is left alone.
    EXPECT_EQ(QXProperClass::properClassName("KRQXThing"), "KRQXZevThing");
}

TEST(QXInjectorService, ProductSubclassWinsAndOwnTablesComeBeforeTheCore)
{
    // The protocols are listed after the class so that an object made from its name can be
    // returned as one of them.
    QXProperClass::registerClass<QXPanel, PanelProtocol>("QXPanel");
    QXProperClass::registerClass<QXZevPanel, PanelProtocol>("QXZevPanel");
    QXProperClass::registerClass<QXPlainView, PanelProtocol, QXContentProtocol>("QXPlainView");

    QXBaseInjectorService core;
    core.registerFactory<PanelProtocol>([] { return std::make_shared<QXPlainView>(); });
    core.registerFactory<QXHistoryManagerProtocol>([] { return std::make_shared<QXHistoryManager>(); });

    QXInjectorService locator(&core);
    EXPECT_EQ(locator.makeInstanceByProtocol<PanelProtocol>()->name(), "QXPlainView") << "core answers until a table does";
    locator.addEntry<PanelProtocol>(QXInjectorService::Table::Model, "QXPlainView");
    locator.addEntry<PanelProtocol>(QXInjectorService::Table::Toolbar, "QXPanel");
    // The toolbar entry says QXPanel, but QXZevPanel is registered, so that one is made. The entry
    // for QXPlainView in the model table is no longer reached.
    EXPECT_EQ(locator.makeInstanceByProtocol<PanelProtocol>()->name(), "QXZevPanel")
        << "toolbar table before models, product subclass before its base";
    EXPECT_EQ(locator.resolveImplementationClassForProtocol(typeid(PanelProtocol)), "QXZevPanel");

    EXPECT_TRUE(locator.makeInstanceByProtocol<QXHistoryManagerProtocol>()) << "history comes from the core";
    EXPECT_FALSE(QXInjectorService().makeInstanceByProtocol<QXHistoryManagerProtocol>()) << "unknown without a core";
}

TEST(QXInjectorService, DocumentReachesOnlyContentObjects)
{
    // The app state made below keeps its panel flags in the container. The guard is declared after
    // the folder, so the path is reset before the folder is removed.
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    qxfile::setContainerDirectory(container.path());
    const auto restore = qScopeGuard([] { qxfile::setContainerDirectory(QString()); });
    // Registered again so that this test also works when it runs alone; doing it twice does no
    // harm to the lookup.
    QXProperClass::registerClass<QXPlainView, PanelProtocol, QXContentProtocol>("QXPlainView");
    QXInjectorService locator;
    locator.addEntry<PanelProtocol>(QXInjectorService::Table::DeepLayer, "QXPlainView");
    auto document = someDocument();
    // No QXZevPlainView is registered, so the name in the table is used as it stands. The cast
    // gives access to the document that was handed over.
    auto view = std::dynamic_pointer_cast<QXPlainView>(locator.makeInstanceByProtocol<PanelProtocol>(document));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->mainModel, document);

    auto appState = locator.makeInstanceByProtocol<QXAppStateProtocol>(document);
    ASSERT_TRUE(dynamic_cast<QXAppStateService*>(appState.get()));
    // The first object is still held here, so its address cannot be reused and differing pointers
    // really mean two objects.
    EXPECT_NE(appState, locator.makeInstanceByProtocol<QXAppStateProtocol>()) << "a new object on every call";
}

TEST(QXInjectorService, TheSharedLocatorFollowsTheCoreLocatorSetAfterItsFirstUse)
{
    QXBaseInjectorService core;
    core.registerFactory<QXHistoryManagerProtocol>([] { return std::make_shared<QXHistoryManager>(); });
    // The shared locator outlives this test while the core is a local. The guard is declared after
    // the core, so it runs first and no pointer to a destroyed core stays behind.
    const auto restore = qScopeGuard([] { QXInjectorService::setSharedCoreLocator(nullptr); });
    // Clears whatever an earlier test may have set, so that the next line really asks a shared
    // locator without a core.
    QXInjectorService::setSharedCoreLocator(nullptr);
    EXPECT_FALSE(QXInjectorService::shared().makeInstanceByProtocol<QXHistoryManagerProtocol>());
    QXInjectorService::setSharedCoreLocator(&core);
    EXPECT_TRUE(QXInjectorService::shared().makeInstanceByProtocol<QXHistoryManagerProtocol>())
        << "a core set later reaches the locator already made";
}
