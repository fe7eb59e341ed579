/*
 * Makes list rows from text and decides whether the controller of an old row may serve a new one.
 */
#include "Classes/Panels/Effects/EffectPanel/QXEffectItem.h"

#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

QXEffectItem QXEffectItem::fromString(const QString& text)
{
    if (text == kQXSeparatorItem)
        return ofKind(Separator);
    if (text == kQXHeaderItem)
        return ofKind(Rule);
    return { Title, text, nullptr };
}

bool QXEffectItem::matches(const QXEffectItem& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Title:
        return title == other.title;
    case Parameter:
        // A row with a null parameter matches nothing, not even another such row.
        return parameter && other.parameter && parameter->identifier() == other.parameter->identifier();
    default:
        return true;
    }
}
