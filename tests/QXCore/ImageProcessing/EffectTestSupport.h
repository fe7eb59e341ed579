#pragma once

#include "QXCore/ImageProcessing/QXParentProtocol.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "tests/QXCore/History/QXTestHistoryProcessor.h"
#include "tests/common/TestSupport.h"

#include "Platform/QXOperationQueue.h"
#include "ravx/effects/EffectFactory.h"

#include <QList>
#include <QPair>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace effecttest {

// An engine effect whose parameters cover every kind of optional data:
// Amount (-100…100, default 0), Curve (numbers), Label (text), Points (named points),
// Texture (a texture path), Profile (a profile path), and a hidden Strength (0…1, default 0.5).
inline const QString kTestEffectID = QStringLiteral("QXTestParamsEffect");
// Registered only without "Raw": effects asked for by the "RAVXRaw" name fall back to it.
inline const QString kFallbackEffectID = QStringLiteral("RAVXTestFallbackEffect");

inline void registerTestEffects()
{
    using ravx::OptionalDataKind;
    for (const QString& id : { kTestEffectID, kFallbackEffectID }) {
        ravx::EffectDescriptor d;
        d.identifier = id.toStdString();
        d.parameters = {
            { "Amount", -100, 100, 0, false, OptionalDataKind::None },
            { "Curve", 0, 1, 0, false, OptionalDataKind::Numbers },
            { "Label", 0, 1, 0, false, OptionalDataKind::Text },
            { "Points", 0, 1, 0, false, OptionalDataKind::NamedPoints },
            { "Texture", 0, 1, 0, false, OptionalDataKind::FilePath },
            { "Profile", 0, 1, 0, false, OptionalDataKind::ProfilePath },
            { "Strength", 0, 1, 0.5f, true, OptionalDataKind::None },
        };
        d.pointKernel = [](const void*, const ravx::PointRow&, const ravx::KernelContext&) { };
        ravx::EffectFactory::instance()->registerEffect(std::move(d));
    }
}

// Stands in for a layer: records what climbs, answers a name, a history and a queue.
class RecordingParent : public QXParentProtocol {
public:
    void childWillChangeState(const void* child, const QVariantMap& info) override { willChanges.append({ child, info }); }
    void childDidChangeState(const void* child, const QVariantMap& info) override { didChanges.append({ child, info }); }
    QXOperationQueue* parentProcessingQueue() const override { return queue.get(); }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override { return history; }
    std::optional<QString> fullName() const override { return name; }
    void childInvalidated(const void* child) override { invalidated.append(child); }

    std::optional<QString> name = QStringLiteral("Develop");
    std::shared_ptr<QXHistoryManagerProtocol> history;
    std::unique_ptr<QXOperationQueue> queue;
    QList<QPair<const void*, QVariantMap>> willChanges, didChanges;
    QList<const void*> invalidated;
};

// A real history over the stand-in processor, with the helpers to read its steps.
class HistoryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestEffects();
        historyProcessor = std::make_shared<QXTestHistoryProcessor>();
        history = std::make_shared<QXHistoryManager>();
        historyProcessor->setHistoryManager(*history);
        parent = std::make_shared<RecordingParent>();
        parent->history = history;
    }
    void TearDown() override
    {
        nextPass();
        parent.reset();
        history.reset();
    }
    // Opens registration again (the history records one step per pass of the event loop).
    void nextPass()
    {
        ASSERT_TRUE(testsupport::waitUntil([this] { return !history->disableHistoryRegistration(); }));
    }
    // (name, info) of every recorded step, oldest first.
    QList<QPair<QString, QString>> steps() const
    {
        QList<QPair<QString, QString>> result;
        for (const QXHistoryStep& step : history->historyDictsArray())
            result.append({ step.actionName.value_or(QString()), step.additionalInfo.value_or(QString()) });
        return result;
    }

    std::shared_ptr<QXTestHistoryProcessor> historyProcessor;
    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<RecordingParent> parent;
};

} // namespace effecttest
