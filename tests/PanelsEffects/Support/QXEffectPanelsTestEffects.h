#pragma once

// A test engine effect with a hidden "SelectedGroup" and six plain parameters, and helpers
// that build effects from catalogue entries over it and place them in the document.

#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "ravx/effects/EffectDescriptor.h"
#include "ravx/effects/EffectFactory.h"

#include <QVariantList>
#include <QVariantMap>

namespace effectpanelstest {

inline const QString kGroupsEffectID = QStringLiteral("QXPanelsGroupsTestEffect");

inline void registerGroupsEffect()
{
    ravx::EffectDescriptor d;
    d.identifier = kGroupsEffectID.toStdString();
    d.parameters = { { "SelectedGroup", 0, 10, 0, false, ravx::OptionalDataKind::None } };
    for (const char* name : { "P1", "P2", "P3", "P4", "P5", "P6" })
        d.parameters.push_back({ name, -100, 100, 0, false, ravx::OptionalDataKind::None });
    d.pointKernel = [](const void*, const ravx::PointRow&, const ravx::KernelContext&) {};
    ravx::EffectFactory::instance()->registerEffect(std::move(d));
}

// A catalogue entry of the test effect; "SelectedGroup" is hidden as the catalogue hides it.
inline QVariantMap groupsEffectEntry(const QVariantMap& extra)
{
    QVariantMap entry { { "Identifier", kGroupsEffectID },
        { "Parameters", QVariantMap { { "SelectedGroup", QVariantMap { { "Hidden", true } } } } } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

inline QVariantMap group(const QString& name, const QStringList& parameters)
{
    QVariantMap entry { { "Parameters", QVariant(parameters) } };
    if (!name.isEmpty())
        entry.insert("Name", name);
    return entry;
}

// A new filter in the active layer holding one effect per entry, in order.
inline std::shared_ptr<QXIPLayer> filterWithEffects(TestDocument& doc, const QList<QVariantMap>& entries)
{
    registerGroupsEffect();
    const QXIPEffectsProvider provider(QVariantMap {});
    auto layer = std::make_shared<QXIPLayer>();
    layer->setName(QStringLiteral("Test Filter"));
    for (const QVariantMap& entry : entries)
        if (const auto effect = provider.makeEffectWithEffectInfo(entry))
            layer->addEffect(effect);
    doc.activeLayer()->addLayer(layer);
    doc.settle();
    return layer;
}

} // namespace effectpanelstest
