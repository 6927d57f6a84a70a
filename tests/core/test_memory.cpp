// Ring lists, the counting allocator, the queued-node pools and the float to
// 16-bit sample conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <vector>

#include "core/bridge.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/ringlist.h"
#include "data/queues.h"
#include "tests/support/engine.h"

namespace {

using zorv_test::EngineTest;

// Checks the whole ring: following next from the head visits exactly the
// expected nodes and comes back to the head, and every prev mirrors next.
void ExpectRing(const ZorvNode* head, std::initializer_list<const ZorvNode*> expected) {
    std::vector<const ZorvNode*> forward;
    const ZorvNode* n = head->next;
    for (size_t guard = 0; n != head && guard <= expected.size(); ++guard, n = n->next) forward.push_back(n);
    EXPECT_EQ(forward, std::vector<const ZorvNode*>(expected)) << "order along next";
    EXPECT_EQ(n, head) << "next does not come back to the head";
    const ZorvNode* previous = head;
    for (const ZorvNode* node : forward) {
        EXPECT_EQ(node->prev, previous);
        previous = node;
    }
    EXPECT_EQ(head->prev, previous) << "head.prev is not the last node";
    EXPECT_EQ(ZorvL_Count(head), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(ZorvL_IsEmpty(head), expected.size() == 0);
}

void ExpectSelfLinked(const ZorvNode& node) {
    EXPECT_EQ(node.next, &node);
    EXPECT_EQ(node.prev, &node);
}

class RingList : public ::testing::Test {
protected:
    void SetUp() override {
        ZorvL_Init(&head);
        for (ZorvNode& node : nodes) ZorvL_Init(&node);
    }
    ZorvNode head;
    ZorvNode nodes[4];
};

TEST_F(RingList, EmptyListRemoveFirstReturnsNoneAndLeavesHeadSelfLinked) {
    ExpectRing(&head, {});
    EXPECT_EQ(ZorvL_RemoveFirst(&head), nullptr);
    ExpectSelfLinked(head);
}

TEST_F(RingList, InsertBeforeHeadAppendsAndRemoveFirstKeepsInsertionOrder) {
    ZorvNode* a = &nodes[0];
    ZorvNode* b = &nodes[1];
    ZorvNode* c = &nodes[2];
    ZorvL_InsertBefore(&head, a);
    ZorvL_InsertBefore(&head, b);
    ZorvL_InsertBefore(&head, c);
    ExpectRing(&head, {a, b, c});

    EXPECT_EQ(ZorvL_RemoveFirst(&head), a);
    ExpectSelfLinked(*a);
    ExpectRing(&head, {b, c});
    EXPECT_EQ(ZorvL_RemoveFirst(&head), b);
    EXPECT_EQ(ZorvL_RemoveFirst(&head), c);
    ExpectSelfLinked(*c);
    ExpectRing(&head, {});
    EXPECT_EQ(ZorvL_RemoveFirst(&head), nullptr);
}

TEST_F(RingList, InsertAfterAndBeforeInnerPositions) {
    ZorvNode* a = &nodes[0];
    ZorvNode* b = &nodes[1];
    ZorvNode* c = &nodes[2];
    ZorvNode* d = &nodes[3];
    ZorvL_InsertAfter(&head, c);  // after the head: becomes the first
    ZorvL_InsertAfter(&head, a);
    ExpectRing(&head, {a, c});
    ZorvL_InsertAfter(a, b);  // between a and c
    ExpectRing(&head, {a, b, c});
    ZorvL_InsertBefore(a, d);  // before the first node: d becomes the first
    ExpectRing(&head, {d, a, b, c});
    ZorvL_Remove(d);
    ZorvL_InsertAfter(c, d);  // after the last node: d becomes the last
    ExpectRing(&head, {a, b, c, d});
}

TEST_F(RingList, RemoveFromMiddleEndsAndOnlyNode) {
    ZorvNode* a = &nodes[0];
    ZorvNode* b = &nodes[1];
    ZorvNode* c = &nodes[2];
    for (ZorvNode* node : {a, b, c}) ZorvL_InsertBefore(&head, node);

    ZorvL_Remove(b);
    ExpectSelfLinked(*b);
    ExpectRing(&head, {a, c});
    ZorvL_Remove(c);  // the last
    ExpectRing(&head, {a});
    ZorvL_Remove(a);  // the only node
    ExpectSelfLinked(*a);
    ExpectRing(&head, {});

    // Removing a node that is on no list changes nothing, neither the node
    // nor any list.
    ZorvL_InsertBefore(&head, c);
    ZorvL_Remove(a);
    ExpectSelfLinked(*a);
    ExpectRing(&head, {c});
}

TEST_F(RingList, LinkSetsExactlyOneNextAndOnePrev) {
    ZorvNode* a = &nodes[0];
    ZorvNode* b = &nodes[1];
    ZorvL_Link(a, b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(a->prev, a);
    EXPECT_EQ(b->next, b);
}

// ---- The counting allocator ---------------------------------------------

using Allocator = EngineTest;

TEST_F(Allocator, CountsLiveBlocksAndZeroFillsThem) {
    const int32_t before = gZorvFront.zvf_AllocCount;
    constexpr int32_t kSize = 4099;
    auto* first = static_cast<unsigned char*>(ZorvF_AllocateMemory(kSize, "test"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before + 1);
    std::memset(first, 0xAB, kSize);
    ZorvF_FreeMemory(first);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);

    // The heap is likely to hand back the block just dirtied: it must come
    // back as zeros all the same.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 4; ++i) {
        auto* block = static_cast<unsigned char*>(ZorvF_AllocateMemory(kSize, "test"));
        ASSERT_NE(block, nullptr);
        for (int32_t k = 0; k < kSize; ++k) ASSERT_EQ(block[k], 0) << "byte " << k << " of block " << i;
        std::memset(block, 0xCD, kSize);
        blocks.push_back(block);
    }
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before + 4);
    for (unsigned char* block : blocks) ZorvF_FreeMemory(block);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
}

TEST_F(Allocator, FreeOfNoneAndFailedAllocationLeaveTheCount) {
    const int32_t before = gZorvFront.zvf_AllocCount;
    ZorvF_FreeMemory(nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
    // A negative size can never be obtained from the heap.
    EXPECT_EQ(ZorvF_AllocateMemory(-1, "test"), nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
    ZorvNode pool;
    ZorvL_Init(&pool);
    EXPECT_EQ(ZorvF_AllocateQueuedNode(&pool, -1), nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
}

// A block left live by one engine shows in that engine's final count, but a
// fresh initialisation counts from zero again.
TEST(AllocatorLifecycle, FreshInitialisationResetsTheCount) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    const int32_t atInit = gZorvFront.zvf_AllocCount;
    void* leaked = ZorvF_AllocateMemory(16, "test");
    ASSERT_NE(leaked, nullptr);
    EXPECT_EQ(Zorv_Terminate(), 1);

    ASSERT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, atInit);
    EXPECT_EQ(Zorv_Terminate(), 0);
    // The block outlived its engine; returning it to the heap is all that is
    // left to do (the count of the next engine starts from zero anyway).
    ZorvF_FreeMemory(leaked);
}

// ---- Queued nodes and the free pools --------------------------------------

using QueuedNodes = EngineTest;

TEST_F(QueuedNodes, EmptyPoolAllocatesAZeroedSelfLinkedNode) {
    ASSERT_TRUE(ZorvL_IsEmpty(&gZorvFront.zvf_FreeCommands));
    const int32_t before = gZorvFront.zvf_AllocCount;
    ZorvNode* node = ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before + 1);
    ExpectSelfLinked(*node);
    auto* command = reinterpret_cast<ZorvCommand*>(node);
    EXPECT_EQ(command->zvn_Time, 0);
    EXPECT_EQ(command->zvn_Value, 0.0f);
    EXPECT_EQ(command->zvn_Unit, nullptr);
    ZorvL_InsertBefore(&gZorvFront.zvf_FreeCommands, node);  // the final terminate frees the pool
}

TEST_F(QueuedNodes, ReusedNodeKeepsItsOldFieldValuesAndComesFirstInFirstOut) {
    ZorvNode* pool = &gZorvFront.zvf_FreeCommands;
    auto* first = reinterpret_cast<ZorvCommand*>(ZorvF_AllocateQueuedNode(pool, sizeof(ZorvCommand)));
    auto* second = reinterpret_cast<ZorvCommand*>(ZorvF_AllocateQueuedNode(pool, sizeof(ZorvCommand)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    first->zvn_Time = 1234;
    first->zvn_Part = 7;
    first->zvn_Command = ZORV_CMD_STOP_UNIT;
    first->zvn_Value = 0.25f;
    second->zvn_Time = 99;
    ZorvL_InsertBefore(pool, &first->zvn_Link);
    ZorvL_InsertBefore(pool, &second->zvn_Link);
    const int32_t before = gZorvFront.zvf_AllocCount;

    auto* again = reinterpret_cast<ZorvCommand*>(ZorvF_AllocateQueuedNode(pool, sizeof(ZorvCommand)));
    EXPECT_EQ(again, first);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before) << "a pooled node must be reused, not allocated";
    ExpectSelfLinked(again->zvn_Link);
    EXPECT_EQ(again->zvn_Time, 1234);
    EXPECT_EQ(again->zvn_Part, 7);
    EXPECT_EQ(again->zvn_Command, ZORV_CMD_STOP_UNIT);
    EXPECT_EQ(again->zvn_Value, 0.25f);
    ExpectRing(pool, {&second->zvn_Link});

    EXPECT_EQ(reinterpret_cast<ZorvCommand*>(ZorvF_AllocateQueuedNode(pool, sizeof(ZorvCommand))), second);
    EXPECT_EQ(second->zvn_Time, 99);
    EXPECT_TRUE(ZorvL_IsEmpty(pool));
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
    ZorvF_FreeMemory(first);
    ZorvF_FreeMemory(second);
}

TEST_F(QueuedNodes, FreePoolsFreesEveryNodeOfBothPools) {
    const int32_t before = gZorvFront.zvf_AllocCount;
    std::vector<ZorvNode*> taken;
    for (int i = 0; i < 3; ++i) taken.push_back(ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand)));
    for (int i = 0; i < 2; ++i) taken.push_back(ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeSegments, sizeof(ZorvSegment)));
    for (size_t i = 0; i < taken.size(); ++i) {
        ASSERT_NE(taken[i], nullptr);
        ZorvL_InsertBefore(i < 3 ? &gZorvFront.zvf_FreeCommands : &gZorvFront.zvf_FreeSegments, taken[i]);
    }
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before + 5);

    ZorvF_FreePools();
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
    ExpectRing(&gZorvFront.zvf_FreeCommands, {});
    ExpectRing(&gZorvFront.zvf_FreeSegments, {});
    ZorvF_FreePools();  // nothing left to free
    EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
}

// ---- Float to 16-bit sample -------------------------------------------------

struct ShortCase {
    float x;
    int16_t expected;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << "x = " << c.x << " -> " << c.expected; }

class FloatToShort : public ::testing::TestWithParam<ShortCase> {};

TEST_P(FloatToShort, RoundsTiesToEvenAndClamps) {
    const ShortCase c = GetParam();
    EXPECT_EQ(ZorvS_FloatToShort(c.x), c.expected) << "x = " << c.x << " (x * 32768 = " << c.x * 32768.0f << ")";
}

constexpr float kStep = 1.0f / 32768.0f;  // one 16-bit step
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, FloatToShort,
    ::testing::Values(ShortCase{0.0f, 0}, ShortCase{-0.0f, 0}, ShortCase{0.5f, 16384}, ShortCase{-0.5f, -16384},
                      ShortCase{1.0f, 32767}, ShortCase{-1.0f, -32768},     // the ends of the range
                      ShortCase{1.5f, 32767}, ShortCase{-2.0f, -32768},     // clamped
                      ShortCase{0.5f * kStep, 0}, ShortCase{1.5f * kStep, 2},  // ties go to the even neighbour
                      ShortCase{2.5f * kStep, 2}, ShortCase{-0.5f * kStep, 0}, ShortCase{-1.5f * kStep, -2},
                      ShortCase{-2.5f * kStep, -2}, ShortCase{0.75f * kStep, 1}, ShortCase{-0.75f * kStep, -1},
                      ShortCase{0.25f * kStep, 0}, ShortCase{32767.0f * kStep, 32767},
                      ShortCase{32766.5f * kStep, 32766}, ShortCase{32767.5f * kStep, 32767},
                      ShortCase{-32767.0f * kStep, -32767}, ShortCase{-32768.5f * kStep, -32768},
                      ShortCase{1.0e30f, 32767}, ShortCase{-1.0e30f, -32768}, ShortCase{kInf, 32767},
                      ShortCase{-kInf, -32768}, ShortCase{std::numeric_limits<float>::denorm_min(), 0},
                      ShortCase{std::numeric_limits<float>::quiet_NaN(), 0}));

// The conversion as first written, with branches and nearbyint: the inline
// branch-free one must give the same sample for every float.
int16_t BranchingFloatToShort(float x) {
    const float y = x * 32768.0f;
    if (!(y > -32768.0f)) return std::isnan(y) ? 0 : -32768;
    if (!(y < 32767.0f)) return 32767;
    return static_cast<int16_t>(std::nearbyint(y));
}

// Every one of the 2^32 bit patterns: NaNs of both signs and every payload,
// infinities, denormals, the ties and everything out of range. The frames
// conversion of a tick's mix takes each pattern too, 8 frames at a time (the
// right channel the same 8 in reverse order), and must give the same samples
// in the same places.
TEST(FloatToShortAllFloats, MatchesTheBranchingConversion) {
    uint64_t mismatches = 0;
    uint64_t frameMismatches = 0;
    uint32_t first = 0;
    uint32_t firstFrame = 0;
    float left[8], right[8];
    int16_t expected[8];
    int16_t frames[16];
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; ++bits) {
        float x;
        const auto b = static_cast<uint32_t>(bits);
        std::memcpy(&x, &b, sizeof x);
        const int16_t sample = ZorvS_FloatToShort(x);
        if (sample != BranchingFloatToShort(x)) {
            if (mismatches++ == 0) first = b;
        }
        const int i = static_cast<int>(b & 7);
        left[i] = x;
        right[7 - i] = x;
        expected[i] = sample;
        if (i != 7) continue;
        ZorvS_FramesToShorts(left, right, frames, 8);
        for (int k = 0; k < 8; ++k) {
            if (frames[2 * k] != expected[k] || frames[2 * k + 1] != expected[7 - k]) {
                if (frameMismatches++ == 0) firstFrame = b - 7 + static_cast<uint32_t>(k);
            }
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at bit pattern 0x" << std::hex << first;
    EXPECT_EQ(frameMismatches, 0u) << "frames: first at bit pattern 0x" << std::hex << firstFrame;
}

}  // namespace
