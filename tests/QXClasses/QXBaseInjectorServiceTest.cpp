/*
 * Checks a locator that maps a protocol type to a factory and builds a new object for each
 * request. Factories with and without parameters are registered separately, and a request is
 * answered only by the matching kind. A locator may be given a parent at construction: it tries
 * its own factories first and then the parent's. A parent's factory with parameters receives the
 * locator that was originally asked, so it can hand the request back to the more derived one.
 */
#include "Frameworks/QXClasses/QXBaseInjectorService.h"

#include <gtest/gtest.h>

namespace {

struct QXHistoryLikeProtocol {
    virtual ~QXHistoryLikeProtocol() = default;
    virtual QString kind() const = 0;
};
struct QXProcessorLikeProtocol {
    virtual ~QXProcessorLikeProtocol() = default;
    virtual QString kind() const = 0;
};
struct QXUnknownProtocol {
    virtual ~QXUnknownProtocol() = default;
};

struct History : QXHistoryLikeProtocol {
    QString kind() const override { return "core history"; }
};
struct ProductHistory : QXHistoryLikeProtocol {
    QString kind() const override { return "product history"; }
};
struct Processor : QXProcessorLikeProtocol {
    explicit Processor(QString from)
        : from(std::move(from))
    { }
    QString from;
    QString kind() const override { return from; }
};

} // namespace

TEST(QXBaseInjectorService, AnswersRegisteredProtocolsWithNewObjects)
{
    QXBaseInjectorService locator;
    locator.registerFactory<QXHistoryLikeProtocol>([] { return std::make_shared<History>(); });
    auto first = locator.makeInstanceByProtocol<QXHistoryLikeProtocol>();
    auto second = locator.makeInstanceByProtocol<QXHistoryLikeProtocol>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind(), "core history");
    // Two requests must give two objects; a factory result that was cached and shared would make
    // these pointers equal.
    EXPECT_NE(first, second);
    // An unregistered protocol gives a null pointer, so callers have to check before use.
    EXPECT_EQ(locator.makeInstanceByProtocol<QXUnknownProtocol>(), nullptr);
    EXPECT_TRUE(locator.knowsProtocol<QXHistoryLikeProtocol>());
    EXPECT_FALSE(locator.knowsProtocol<QXUnknownProtocol>());
    // Only factories with parameters answer a request with parameters.
    EXPECT_EQ(locator.makeInstanceByProtocol<QXHistoryLikeProtocol>(QVariantMap {}), nullptr);
}

TEST(QXBaseInjectorService, DerivedLocatorWinsThenFallsBack)
{
    QXBaseInjectorService core;
    core.registerFactory<QXHistoryLikeProtocol>([] { return std::make_shared<History>(); });
    core.registerFactory<QXProcessorLikeProtocol>([] { return std::make_shared<Processor>("core"); });
    // Without a location the core defers to whichever locator was asked.
    core.registerParamsFactory<QXProcessorLikeProtocol>(
        [](const QXBaseInjectorService& receiver,
            const QVariantMap& params) -> std::shared_ptr<QXProcessorLikeProtocol> {
            if (params.contains("QXRavxImageUrl"))
                return std::make_shared<Processor>(params.value("QXRavxImageUrl").toString());
            // Asking the receiver instead of the captured core is what lets an override win. It
            // calls the version without parameters, so it does not come back into this factory.
            return receiver.makeInstanceByProtocol<QXProcessorLikeProtocol>();
        });

    // The parent is passed by address, so core is declared first and outlives application.
    QXBaseInjectorService application(&core);
    application.registerFactory<QXHistoryLikeProtocol>([] { return std::make_shared<ProductHistory>(); });
    application.registerFactory<QXProcessorLikeProtocol>(
        [] { return std::make_shared<Processor>("application"); });

    EXPECT_EQ(application.makeInstanceByProtocol<QXHistoryLikeProtocol>()->kind(), "product history");
    EXPECT_EQ(core.makeInstanceByProtocol<QXHistoryLikeProtocol>()->kind(), "core history");
    // The application has no factory with parameters, so core's runs with the application as
    // receiver. The map is empty, so it asks the application for a plain instance and gets
    // "application". The same request to core below gives "core".
    EXPECT_EQ(
        application.makeInstanceByProtocol<QXProcessorLikeProtocol>(QVariantMap {})->kind(), "application");
    EXPECT_EQ(core.makeInstanceByProtocol<QXProcessorLikeProtocol>(QVariantMap {})->kind(), "core");
    EXPECT_EQ(application.makeInstanceByProtocol<QXProcessorLikeProtocol>({ { "QXRavxImageUrl", "/a.jpg" } })
                  ->kind(),
        "/a.jpg");
    EXPECT_TRUE(application.knowsProtocol<QXProcessorLikeProtocol>());
}
