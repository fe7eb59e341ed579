/*
 * Registers test configurators and overlay views with the shared locator, and steers the
 * configurators through one shared set of switches. A configurator made by the locator gets its
 * document and then a hold or a completion; it consults the switches and answers, keeps the
 * request waiting or drops it. A transform hold that was kept is answered later by
 * finishTransform. Registration lasts for the whole process, while reset puts the switches back
 * between tests.
 */
#include "tests/AppCanvas/ToolDoubles.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

namespace tooldoubles {

// The locator creates the configurators, so a test has no pointer to them; this single object is
// how the two sides reach each other.
Configurators& configurators()
{
    static Configurators shared;
    return shared;
}

// The hold is released before the end is announced, so observers run after the transition has been
// let go. With no hold waiting, the notification is still posted.
void Configurators::finishTransform(QXTransformSettings& settings)
{
    if (pendingTransform)
        pendingTransform->release();
    pendingTransform.reset();
    QXNotificationCenter::defaultCenter().post(QXTransformSettings::kQXTransformModeConfigurationDidFinish, &settings);
}

void reset()
{
    // A waiting hold is destroyed without being released, while the switches still have their old
    // values; the assignment then restores the defaults.
    configurators().pendingTransform.reset();
    configurators() = Configurators();
}

namespace {

class Base {
protected:
    // Weak, so a configurator does not keep a closed document alive; lock gives null once the
    // document is gone.
    std::weak_ptr<QXMainModelProtocol> m_document;
    // A failing configurator lets its hold go unanswered.
    static bool failing()
    {
        // Counts failing calls too. The exchange reads and clears the switch in one step: with
        // fail set, two calls return true and then false, and made grows by 2.
        ++configurators().made;
        return std::exchange(configurators().fail, false);
    }
};

class TransformConfigurator : public QXTransformConfiguratorProtocol, Base {
public:
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& document) override { m_document = document; }
    void configure(std::unique_ptr<QXTransitHold> hold) override
    {
        // Returning here destroys the hold, since the parameter owns it.
        if (failing())
            return;
        const auto document = m_document.lock();
        // The hold also waits when the document is gone, whatever the switch says, because there
        // are no settings to finish with. It stays until finishTransform or reset.
        if (!configurators().finishTransformAtOnce || !document) {
            configurators().pendingTransform = std::move(hold);
            return;
        }
        auto& settings = document->appState()->transformSettings();
        // The layer must be in the settings before the notification goes out, as its observers are
        // handed these settings.
        settings.setTransformLayer(document->imageProcessor()->activeIPLayer());
        // Stored first because finishTransform releases the hold it finds in pendingTransform, not
        // one passed to it.
        configurators().pendingTransform = std::move(hold);
        configurators().finishTransform(settings);
    }
};

// Answers inside configure and has no use for the document.
class ReleasingConfigurator : public QXToolConfiguratorProtocol, Base {
public:
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>&) override { }
    void configure(std::unique_ptr<QXTransitHold> hold) override
    {
        if (failing())
            return;
        hold->release();
    }
};
// Carries the erase protocol for the locator and leaves the work, with the counting and the
// failure switch, to the inner object.
class EraseConfigurator : public QXEraseConfiguratorProtocol {
public:
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& d) override { m_inner.setMainModel(d); }
    void configure(std::unique_ptr<QXTransitHold> hold) override { m_inner.configure(std::move(hold)); }
    ReleasingConfigurator m_inner;
};
class DenoiseConfigurator : public QXDenoiseConfiguratorProtocol {
public:
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& d) override { m_inner.setMainModel(d); }
    void configure(std::unique_ptr<QXTransitHold> hold) override { m_inner.configure(std::move(hold)); }
    ReleasingConfigurator m_inner;
};

// Obtains a real clone-and-stamp processor from the document's processor.
class CloneConfigurator : public QXCloneConfiguratorProtocol, Base {
public:
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& document) override { m_document = document; }
    // Three outcomes: a failure never calls the completion, a lost document answers with null, and
    // otherwise the processor's answer is passed on.
    void configure(Completion completion) override
    {
        if (failing())
            return;
        const auto document = m_document.lock();
        if (!document) {
            completion(nullptr);
            return;
        }
        document->setAlternateHistoryManager(document->newHistoryManager());
        // The completion is captured by copy, so it can still be called after configure has
        // returned.
        document->imageProcessor()->obtainCloneAndStampProcessor(
            [completion](std::shared_ptr<QXCloneAndStampProcessor> processor) { completion(processor); });
    }
};

} // namespace

void registerToolDoubles()
{
    static bool registered = false;
    // The flag is set as it is tested, so later calls add no second entries.
    if (std::exchange(registered, true))
        return;
    auto& locator = QXInjectorService::shared();
    using T = QXInjectorService::Table;
    // The same name must stand in both lines of a pair: the first ties it to the class, the second
    // ties the protocol to the name. Configurators go into the Service table, views into
    // DeepLayer.
    QXProperClass::registerClass<TransformConfigurator, QXTransformConfiguratorProtocol>(QStringLiteral("TestTransformConfigurator"));
    locator.addEntry<QXTransformConfiguratorProtocol>(T::Service, QStringLiteral("TestTransformConfigurator"));
    QXProperClass::registerClass<EraseConfigurator, QXEraseConfiguratorProtocol>(QStringLiteral("TestEraseConfigurator"));
    locator.addEntry<QXEraseConfiguratorProtocol>(T::Service, QStringLiteral("TestEraseConfigurator"));
    QXProperClass::registerClass<DenoiseConfigurator, QXDenoiseConfiguratorProtocol>(QStringLiteral("TestDenoiseConfigurator"));
    locator.addEntry<QXDenoiseConfiguratorProtocol>(T::Service, QStringLiteral("TestDenoiseConfigurator"));
    QXProperClass::registerClass<CloneConfigurator, QXCloneConfiguratorProtocol>(QStringLiteral("TestCloneConfigurator"));
    locator.addEntry<QXCloneConfiguratorProtocol>(T::Service, QStringLiteral("TestCloneConfigurator"));
    QXProperClass::registerClass<TransformView, QXTransformControlViewProtocol>(QStringLiteral("TestTransformView"));
    locator.addEntry<QXTransformControlViewProtocol>(T::DeepLayer, QStringLiteral("TestTransformView"));
    QXProperClass::registerClass<CloneView, QXCloneAndStampViewProtocol>(QStringLiteral("TestCloneView"));
    locator.addEntry<QXCloneAndStampViewProtocol>(T::DeepLayer, QStringLiteral("TestCloneView"));
    QXProperClass::registerClass<GradientControl, QXGradientControlProtocol>(QStringLiteral("TestGradientControl"));
    locator.addEntry<QXGradientControlProtocol>(T::DeepLayer, QStringLiteral("TestGradientControl"));
    QXProperClass::registerClass<RadialControl, QXRadialGradientControlProtocol>(QStringLiteral("TestRadialControl"));
    locator.addEntry<QXRadialGradientControlProtocol>(T::DeepLayer, QStringLiteral("TestRadialControl"));
    QXProperClass::registerClass<SunRaysControl, QXSunLightRaysControlProtocol>(QStringLiteral("TestSunRaysControl"));
    locator.addEntry<QXSunLightRaysControlProtocol>(T::DeepLayer, QStringLiteral("TestSunRaysControl"));
}

} // namespace tooldoubles
