/*
 * Drives PriorityQueue through its public calls and compares the order of the popped values with
 * the order expected. Queues are built from a capacity plus either an integer type or a comparer,
 * filled with Push and drained with PopAll. Draining empties the queue, so checks on its contents
 * come first. The last test also captures the engine log, where refused calls are reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/util/PriorityQueue.h"

namespace {

// Takes the queue by reference and leaves it empty. Count is tested before each Pop, so draining
// never triggers the error logged for an empty queue.
std::vector<int> PopAll(PriorityQueue<int>& q) {
    std::vector<int> out;
    while (q.Count() > 0) out.push_back(q.Pop());
    return out;
}

// The capacity is 16, so a longer list of values would lose its tail to refused pushes.
PriorityQueue<int> Filled(int type, std::vector<int> values) {
    PriorityQueue<int> q(16, type);
    for (int v : values) q.Push(v);
    return q;
}

TEST(PriorityQueue, PopsInNaturalOrReversedOrComparerOrder) {
    struct Case {
        int type;
        std::vector<int> want;
    } cases[] = {{0, {1, 1, 3, 4, 5}}, {1, {5, 4, 3, 1, 1}}, {-7, {5, 4, 3, 1, 1}}};
    for (const auto& c : cases) {
        PriorityQueue<int> q = Filled(c.type, {5, 1, 4, 1, 3});
        EXPECT_EQ(q.Count(), 5);
        EXPECT_EQ(PopAll(q), c.want) << "type " << c.type;
    }
    // A negative comparer result puts x ahead of y. The magnitudes 1 to 5 are all distinct, so the
    // expected order does not depend on ties.
    PriorityQueue<int> byMagnitude(8, [](const int& x, const int& y) { return std::abs(x) - std::abs(y); });
    for (int v : {-5, 1, -4, 2, 3}) byMagnitude.Push(v);
    EXPECT_EQ(PopAll(byMagnitude), (std::vector<int>{1, 2, 3, -4, -5}));
}

TEST(PriorityQueue, RandomFillsComeOutSorted) {
    std::mt19937 rng(17);
    for (int type : {0, 1}) {
        for (int round = 0; round < 50; ++round) {
            PriorityQueue<int> q(64, type);
            // Gives 1 to 64 values, which can fill the queue exactly but never overflow it.
            // Drawing them from 0 to 19 makes duplicates common.
            std::vector<int> values(1 + rng() % 64);
            for (int& v : values) {
                v = static_cast<int>(rng() % 20);
                q.Push(v);
            }
            std::sort(values.begin(), values.end());
            if (type != 0) std::reverse(values.begin(), values.end());
            ASSERT_EQ(PopAll(q), values);
        }
    }
}

TEST(PriorityQueue, PeekContainsAndClear) {
    PriorityQueue<int> q = Filled(0, {5, 1, 4});
    EXPECT_EQ(q.Peek(), 1);
    EXPECT_EQ(q.Count(), 3);
    EXPECT_TRUE(q.Contains(4));
    EXPECT_EQ(q.Pop(), 1);
    EXPECT_FALSE(q.Contains(1));
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.Contains(5));
    q.Push(9);
    EXPECT_EQ(q.Peek(), 9);
}

TEST(PriorityQueue, ToArrayAndEnumerationLeaveTheQueueWhole) {
    PriorityQueue<int> q = Filled(0, {5, 1, 4, 1, 3});
    EXPECT_EQ(q.ToArray(), (std::vector<int>{1, 1, 3, 4, 5}));
    EXPECT_EQ(q.Count(), 5);

    std::vector<int> seen;
    for (int v : q.GetEnumerator()) {
        seen.push_back(v);
        if (seen.size() == 2) break;  // abandoned early
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(q.Count(), 5);

    {
        // This enumerator is dropped after one step, inside its own scope, so it is gone before
        // the queue is drained.
        auto e = q.GetEnumerator();
        ASSERT_TRUE(e.MoveNext());
        EXPECT_EQ(e.Current(), 1);
    }
    EXPECT_EQ(PopAll(q), (std::vector<int>{1, 1, 3, 4, 5}));
}

// Equal keys: the heap does not keep insertion order; the last element rises to the root on a pop.
TEST(PriorityQueue, EqualKeysFollowTheHeapMoves) {
    struct Item {
        int key;
        std::string name;
        bool operator==(const Item&) const = default;
    };
    PriorityQueue<Item> q(4, [](const Item& x, const Item& y) { return x.key - y.key; });
    for (const char* n : {"a", "b", "c"}) q.Push({1, n});
    // In a binary heap this key climbs past b and then a, giving first, a, c, b. Popping it moves
    // b to the root, popping b moves c there, and a is left for last.
    q.Push({0, "first"});
    std::string order;
    while (q.Count() > 0) order += q.Pop().name + " ";
    EXPECT_EQ(order, "first b c a ");
}

// Capacity is fixed. A push onto a full queue and a pop or peek of an empty one are logged and
// refused instead of running off the array.
TEST(PriorityQueue, FullAndEmptyAreRefusedWithAnError) {
    // The refused calls below log errors on purpose, so the console echo stays off until the end
    // of the test.
    engine::Log::SetConsoleEcho(false);
    engine::LogCapture capture;
    PriorityQueue<int> q(3, 0);
    for (int v : {3, 1, 2}) q.Push(v);
    q.Push(0);
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "PriorityQueue.Push"));
    EXPECT_EQ(q.Count(), 3);
    // An accepted 0 would be the smallest value and would pop ahead of 1.
    EXPECT_FALSE(q.Contains(0));
    EXPECT_EQ(PopAll(q), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.Pop(), 0);
    EXPECT_EQ(q.Peek(), 0);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "PriorityQueue.Pop"));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "PriorityQueue.Peek"));
    // The refused calls must not disturb the count or the array, so a normal push and pop still
    // work.
    q.Push(7);
    EXPECT_EQ(q.Pop(), 7);
    engine::Log::SetConsoleEcho(true);
}

}  // namespace
