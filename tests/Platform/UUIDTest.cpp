// Every Platform header is included here too, so each stays self-contained.
#include "Platform/QXDispatch.h"
#include "Platform/QXError.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXOperation.h"
#include "Platform/QXOperationQueue.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXRunLoop.h"
#include "Platform/QXUUID.h"
#include "Platform/QXUserDefaults.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(QXUUID, NewStringsAreCanonicalUpperCaseAndDistinct)
{
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = qxNewUUIDString();
        EXPECT_TRUE(qxIsCanonicalUUID(uuid)) << uuid.toStdString();
        EXPECT_EQ(uuid, uuid.toUpper());
        // 32 hex digits and 4 hyphens.
        EXPECT_EQ(uuid.size(), 36);
        seen.insert(uuid);
    }
    // The set drops duplicates, so 100 entries mean that no two strings were equal.
    EXPECT_EQ(seen.size(), 100);
}

TEST(QXUUID, RejectsNonCanonicalText)
{
    // Each text misses the form in one way: braces, no hyphens, one digit too few, one too many,
    // the non-hex letter G, or a trailing newline, which a pattern ending in $ can let through.
    for (const char* text : { "", "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
             "6B29FC40CA471067B31D00DD010662DA", "6B29FC40-CA47-1067-B31D-00DD010662D",
             "6B29FC40-CA47-1067-B31D-00DD010662DAX", "6B29FC40-CA47-1067-B31D-00DD010662DG",
             "../../etc/passwd", "6B29FC40-CA47-1067-B31D-00DD010662DA\n" })
        EXPECT_FALSE(qxIsCanonicalUUID(QString::fromLatin1(text))) << text;
    // Lower case is accepted when checking, although new strings are made in upper case.
    EXPECT_TRUE(qxIsCanonicalUUID(QStringLiteral("6b29fc40-ca47-1067-b31d-00dd010662da")));
}
