/*
 * Checks the free helpers for lists and pointers: moving an element to an index, filtering,
 * mapping, casting and testing for emptiness. The move helpers come as a pair, where
 * canMoveObject() only answers and moveObject() also changes the list, and both must agree on
 * every case.
 */
#include "Frameworks/QXClasses/QXCollections.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base { };
struct Other : Base { };

} // namespace

TEST(QXCollections, MoveObjectTable)
{
    struct Case {
        QString object;
        // Index the object has once the move is done, not a gap between elements. Moving "a" to 3
        // in a list of four puts it last, so 4 is already out of range.
        qsizetype toIndex;
        QStringList expected; // unchanged list when the move is refused
        bool moved;
    };
    const QStringList start { "a", "b", "c", "d" };
    const Case cases[] = {
        { "a", 0, start, true },
        { "a", 3, { "b", "c", "d", "a" }, true },
        { "d", 0, { "d", "a", "b", "c" }, true },
        { "b", 2, { "a", "c", "b", "d" }, true },
        { "c", 1, { "a", "c", "b", "d" }, true },
        { "a", 4, start, false },
        { "a", -1, start, false },
        { "x", 1, start, false },
    };
    for (const Case& c : cases) {
        QStringList list = start;
        // Asked before the move, while the list is still in its starting order.
        EXPECT_EQ(canMoveObject(list, c.object, c.toIndex), c.moved) << c.object.toStdString() << c.toIndex;
        EXPECT_EQ(moveObject(list, c.object, c.toIndex), c.moved) << c.object.toStdString() << c.toIndex;
        EXPECT_EQ(list, c.expected) << c.object.toStdString() << c.toIndex;
        if (c.moved) {
            EXPECT_EQ(list.indexOf(c.object), c.toIndex);
        }
    }
}

TEST(QXCollections, MoveComparesSharedPointersByIdentity)
{
    auto first = std::make_shared<int>(7);
    auto second = std::make_shared<int>(7);
    auto third = std::make_shared<int>(7);
    std::vector<std::shared_ptr<int>> layers { first, second, third };
    // All three point to 7, so a comparison by value would find the first element, already at
    // index 0, and leave the order unchanged.
    ASSERT_TRUE(moveObject(layers, third, 0));
    EXPECT_EQ(layers, (std::vector<std::shared_ptr<int>> { third, first, second }));
    EXPECT_FALSE(canMoveObject(layers, std::make_shared<int>(7), 0));
}

TEST(QXCollections, FilterMapCastAndEmptiness)
{
    const QList<int> numbers { 1, 2, 3, 4 };
    EXPECT_EQ(filteredBy(numbers, [](int n) { return n % 2 == 0; }), (QList<int> { 2, 4 }));
    EXPECT_EQ(map(numbers, [](int n) { return QString::number(n * 10); }),
        (QList<QString> { "10", "20", "30", "40" }));
    const std::vector<int> vector { 5, 6 };
    // The result keeps the kind of container, while its element type follows the callable: ints
    // in, doubles out.
    EXPECT_EQ(map(vector, [](int n) { return n + 0.5; }), (std::vector<double> { 5.5, 6.5 }));

    std::shared_ptr<Base> derived = std::make_shared<Derived>();
    EXPECT_NE(castTo<Derived>(derived), nullptr);
    // A cast to an unrelated sibling type gives null, for shared and raw pointers alike.
    EXPECT_EQ(castTo<Other>(derived), nullptr);
    EXPECT_EQ(castTo<Other>(derived.get()), nullptr);

    EXPECT_TRUE(isEmpty(QString()));
    EXPECT_TRUE(isEmpty(QStringLiteral("")));
    EXPECT_FALSE(isEmpty(QStringLiteral(" ")));
    EXPECT_TRUE(isEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(isEmpty(QVariant()));
    EXPECT_TRUE(isEmpty(QVariant(QString())));
    // A variant holding zero does hold a value, so it is not empty, whereas one holding a null
    // string is.
    EXPECT_FALSE(isEmpty(QVariant(0)));
    EXPECT_FALSE(isEmpty(QVariant(QVariantMap { { "k", 1 } })));
}
