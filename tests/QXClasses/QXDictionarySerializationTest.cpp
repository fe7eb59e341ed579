/*
 * Checks that a dictionary can be identified by the MD5 of its serialized bytes. Equal content has
 * to serialize to equal bytes, nested maps and lists included, while a changed value or number
 * type has to change the hash.
 */
#include "Frameworks/QXClasses/QXDictionarySerialization.h"

#include <gtest/gtest.h>

TEST(QXDictionarySerialization, Md5OfKnownBytes)
{
    EXPECT_EQ(md5(QByteArray("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(md5(QByteArray()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(QXDictionarySerialization, EqualDictionariesHashEquallyWhateverTheInsertionOrder)
{
    // The two dictionaries are filled in opposite orders at both levels, so neither level may let
    // insertion order reach the bytes.
    QVariantMap innerA;
    innerA.insert("zeta", 1.25);
    innerA.insert("alpha", QVariantList { 1, "two", true });
    QVariantMap a;
    a.insert("Layers", QVariantList { innerA });
    a.insert("ActiveLayerIndex", 2);
    a.insert("Name", QStringLiteral("Ünïcode"));

    QVariantMap innerB;
    innerB.insert("alpha", QVariantList { 1, "two", true });
    innerB.insert("zeta", 1.25);
    QVariantMap b;
    b.insert("Name", QStringLiteral("Ünïcode"));
    b.insert("ActiveLayerIndex", 2);
    b.insert("Layers", QVariantList { innerB });

    const QByteArray bytes = plistSerialization(a);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, plistSerialization(b));
    EXPECT_EQ(md5(bytes), md5(plistSerialization(b)));

    QVariantMap changed = b;
    changed.insert("ActiveLayerIndex", 3);
    EXPECT_NE(md5(plistSerialization(changed)), md5(bytes));
    // A real and an integer of the same value are different content.
    QVariantMap real = b;
    // 2 and 2.0 must be written differently, or both dictionaries would share one hash.
    real.insert("ActiveLayerIndex", 2.0);
    EXPECT_NE(md5(plistSerialization(real)), md5(bytes));
}
