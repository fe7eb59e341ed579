/*
 * Moves effect panels between two process-wide tables: idle panels stacked per effect identifier,
 * and shown panels keyed by owner and then by identifier. Popping only takes a panel off the idle
 * stack; the caller has to activate it under an owner for deactivation to find it again.
 * Deactivation hides and unparents the owner's panels and stacks them for reuse. Both tables hold
 * QPointers, so a panel destroyed elsewhere reads as null instead of dangling.
 */
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"

#include "Frameworks/QXServices/UI/Base/QXViewController.h"

namespace {

using Pool = QHash<QString, QList<QPointer<QXViewController>>>;
using Active = QHash<QString, QHash<QString, QPointer<QXViewController>>>;

Pool& cachedControllers()
{
    static Pool pool;
    return pool;
}

Active& activeControllers()
{
    static Active active;
    return active;
}

} // namespace

QXViewController* QXReusableFiltersVCRepository::popCachedFilterVCForIdentifier(const QString& identifier)
{
    auto it = cachedControllers().find(identifier);
    QXViewController* controller = nullptr;
    while (it != cachedControllers().end() && !it->isEmpty() && !controller)
        controller = it->takeLast(); // a panel deleted meanwhile is skipped
    // Taking the last panel drops the identifier's entry as well, so popping leaves no empty list
    // behind.
    if (it != cachedControllers().end() && it->isEmpty())
        cachedControllers().erase(it);
    return controller;
}

void QXReusableFiltersVCRepository::activateFilterVC(QXViewController* controller, const QString& identifier,
                                                     const QString& ownerIdentifier)
{
    // erase() returns the following entry, which keeps the walk valid while entries are removed.
    for (auto owner = activeControllers().begin(); owner != activeControllers().end(); ++owner)
        if (owner.key() != ownerIdentifier)
            for (auto entry = owner->begin(); entry != owner->end();)
                entry = entry.value() == controller ? owner->erase(entry) : std::next(entry);
    activeControllers()[ownerIdentifier][identifier] = controller;
}

void QXReusableFiltersVCRepository::deactivateFitersVCForOwnerIdentifier(const QString& ownerIdentifier)
{
    // take() detaches the owner's map before the loop; an unknown owner yields an empty map and
    // nothing happens.
    const auto panels = activeControllers().take(ownerIdentifier);
    for (auto it = panels.begin(); it != panels.end(); ++it) {
        QXViewController* controller = it.value();
        if (!controller)
            continue;
        // Idle panels belong to the pool, not to the tool part that showed them.
        controller->hide();
        controller->setParent(nullptr);
        auto& list = cachedControllers()[it.key()];
        // With 8 panels already stacked, the ninth is deleted once control returns to the event
        // loop.
        if (list.size() >= kMaxIdlePerIdentifier)
            controller->deleteLater();
        else
            list.append(controller);
    }
}

QList<QString> QXReusableFiltersVCRepository::ownersOfController(const QXViewController* controller)
{
    QList<QString> owners;
    for (auto owner = activeControllers().cbegin(); owner != activeControllers().cend(); ++owner)
        for (const auto& panel : *owner)
            if (panel == controller)
                owners << owner.key();
    return owners;
}

qsizetype QXReusableFiltersVCRepository::cachedCountForIdentifier(const QString& identifier)
{
    return cachedControllers().value(identifier).size();
}

void QXReusableFiltersVCRepository::clearCache()
{
    // Only idle panels go; those recorded as active stay as they are.
    for (auto& list : cachedControllers())
        for (const auto& controller : list)
            if (controller)
                controller->deleteLater();
    cachedControllers().clear();
}
