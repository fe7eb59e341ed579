// Every layer operation undoes to exactly the document before it and redoes to exactly the
// document after it: the layers, their order and kinds, their effects, the active layer and
// the rendered picture.
#include "LayersTestDocument.h"

#include "tests/common/PictureDifference.h"
#include "tests/common/ProcessorPicture.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace layerstest;

namespace {

// What a user sees of the document's layers.
struct Snapshot {
    std::string layers; // "name|effect value …" a line each, bottom first
    qint64 active = -1;
    QImage picture;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    return out << s.layers << " active " << s.active;
}

Snapshot snapshot(LayersDocument& doc)
{
    doc.settle();
    Snapshot s;
    for (const auto& layer : doc.processor->layers()) {
        QString line = layer->name();
        // Values as the panels show them: a state read back may differ in the last float bits.
        for (const auto& effect : layer->effects())
            for (const auto& parameter : effect->parameters())
                line += QStringLiteral("|%1 %2").arg(parameter->identifier()).arg(parameter->value(), 0, 'f', 3);
        s.layers += line.toStdString() + '\n';
    }
    s.active = doc.activeIndex();
    s.picture = testsupport::renderedPicture(*doc.processor, QSizeF(48, 32));
    return s;
}

void expectSame(const Snapshot& seen, const Snapshot& expected, const char* when)
{
    EXPECT_EQ(seen.layers, expected.layers) << when;
    EXPECT_EQ(seen.active, expected.active) << when;
    // Renders of one document agree to the byte; a step's worth of exposure is far more.
    EXPECT_LE(testsupport::largestDifference(seen.picture, expected.picture), 1) << when;
}

// An effect of the engine's on a layer, at a value.
void addEffect(QXIPLayer& layer, const char* identifier, const char* parameter, double value)
{
    const auto effect = QXIPEffect::effectWithIdentifier(QString::fromLatin1(identifier));
    ASSERT_TRUE(effect) << identifier;
    layer.addEffect(effect);
    const auto control = effect->parameterWithIdentifier(QString::fromLatin1(parameter));
    ASSERT_TRUE(control) << parameter;
    control->setValue(value);
}

} // namespace

// Three adjustment layers whose effects do not commute, the middle one active; each operation
// once, undone, redone.
TEST(LayerUndo, EachOperationUndoesToTheDocumentBeforeAndRedoesToTheOneAfter)
{
    struct Case {
        const char* name;
        std::function<void(LayersDocument&)> run;
        bool changesPicture;
    };
    const auto merge = [](quint64 leaveState) {
        return [leaveState](LayersDocument& doc) {
            doc.menus()->mergeLayersWithLeaveState(leaveState);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !doc.history->disableHistoryRegistration(); }, 20000));
        };
    };
    const Case cases[] = {
        { "delete", [](LayersDocument& doc) { doc.processor->removeLayer(doc.layer(1)); }, true },
        { "duplicate", [](LayersDocument& doc) { ASSERT_TRUE(doc.processor->duplicateLayer(doc.layer(1))); }, true },
        { "merge all", merge(QXRavxProcessor::kMergeLeaveSelected), false },
        { "stamp", merge(QXRavxProcessor::kMergeLeaveStamp), false },
        { "move to the top", [](LayersDocument& doc) { doc.processor->moveLayer(doc.layer(0), 2); }, true },
        { "add", [](LayersDocument& doc) { ASSERT_TRUE(doc.processor->createLayerAtIndex(1)); }, false },
        { "rename", [](LayersDocument& doc) { doc.layer(1)->setName(QStringLiteral("Renamed")); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayersDocument doc;
        addEffect(*doc.layer(0), "RAVXExposureEffect", "Exposure", 0.6);
        addEffect(*doc.layer(1), "RAVXContrastEffect", "Contrast", 60);
        addEffect(*doc.layer(2), "RAVXExposureEffect", "Exposure", -0.8);
        doc.processor->setActiveLayer(doc.layer(1));
        const Snapshot before = snapshot(doc);
        const quint64 level = doc.level();

        c.run(doc);
        const Snapshot after = snapshot(doc);
        ASSERT_EQ(doc.level(), level + 1) << "one step";
        ASSERT_NE(after.layers, before.layers) << "the operation changed the list";
        if (c.changesPicture)
            ASSERT_GT(testsupport::largestDifference(after.picture, before.picture), 4) << "the operation changed the picture";

        doc.history->undo();
        expectSame(snapshot(doc), before, "undone");
        doc.history->redo();
        expectSame(snapshot(doc), after, "redone");
        doc.history->undo();
        expectSame(snapshot(doc), before, "undone again");
    }
}
