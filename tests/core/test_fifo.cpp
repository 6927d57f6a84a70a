// The bridge on its own: this executable links only the bridge and the
// allocator, with a front record of its own and handlers made up here, so
// it also shows that the bridge needs nothing else of the engine. Posting
// and draining through registered handlers, a full FIFO with and without a
// wait for room, unknown kinds in both directions, and the return list
// between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/process.h"
#include "zorv.h"

ZorvFront gZorvFront;
ZorvProcess gZorvProcess;

namespace {
// What the handlers saw, in order.
std::vector<intptr_t> gSeen;
int32_t gWaits = 0;
int32_t gWaitResult = 0;
bool gWaitDrains = false;

void Record(void* record) { gSeen.push_back(reinterpret_cast<intptr_t>(record)); }
void RecordNegated(void* record) { gSeen.push_back(-reinterpret_cast<intptr_t>(record)); }

int32_t gRunning = 1;
bool gWaitStops = false;
int32_t Running() { return gRunning; }
int32_t WaitForRoom() {
    ++gWaits;
    if (gWaitDrains) ZorvS_DrainFifo();  // as a tick of the stream would
    if (gWaitStops) gRunning = 0;        // as a stop by another thread would
    return gWaitResult;
}

void* Token(intptr_t n) { return reinterpret_cast<void*>(n); }

class FifoAlone : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(static_cast<void*>(&gZorvFront), 0, sizeof gZorvFront);
        ZorvL_Init(&gZorvFront.zvf_FreeCommands);
        ZorvL_Init(&gZorvFront.zvf_FreeSegments);
        for (int32_t kind = 0; kind < ZORV_MESSAGE_KINDS; ++kind) ZorvF_SetMessageHandler(kind, nullptr);
        ZorvF_SetRoomWait({nullptr, nullptr});
        ASSERT_EQ(ZorvF_InitBridge(), 0);
        ZorvF_SetMessageHandler(1, &Record);
        ZorvF_SetMessageHandler(2, &RecordNegated);
        gSeen.clear();
        gWaits = 0;
        gWaitResult = 0;
        gWaitDrains = false;
    }
    void TearDown() override {
        // The one record left on the return list is the bridge's first dummy
        // or a record owned by the test.
        ZorvNode* last = ZorvA_Load(gZorvFront.zvf_Returns.head);
        if (ZorvR_ReturnKindOf(last) == ZORV_RETURN_FIRST_DUMMY) ZorvF_FreeMemory(last);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, 0);
    }
    void Fill() {
        for (int32_t i = 0; i < ZORV_FIFO_SIZE; ++i) ASSERT_EQ(ZorvF_PostToBack(1, Token(i + 1)), 0);
        ASSERT_TRUE(ZorvR_FifoIsFull(&gZorvFront.zvf_Fifo));
    }
};

TEST_F(FifoAlone, EachMessageGoesToItsKindsHandlerInOrder) {
    ASSERT_EQ(ZorvF_PostToBack(1, Token(7)), 0);
    ASSERT_EQ(ZorvF_PostToBack(2, Token(8)), 0);
    ASSERT_EQ(ZorvF_PostToBack(1, Token(9)), 0);
    EXPECT_TRUE(gSeen.empty());  // nothing runs before the back drains
    ZorvS_DrainFifo();
    EXPECT_EQ(gSeen, (std::vector<intptr_t>{7, -8, 9}));
    EXPECT_TRUE(ZorvR_FifoIsEmpty(&gZorvFront.zvf_Fifo));
    EXPECT_EQ(ZorvF_DrainReturnList(), 0);
}

TEST_F(FifoAlone, KindWithoutHandlerIsConsumedAndReportedOnce) {
    for (int32_t kind : {0, 5, ZORV_MESSAGE_KINDS, -1}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(ZorvF_PostToBack(kind, nullptr), 0);
        ASSERT_EQ(ZorvF_PostToBack(1, Token(3)), 0);
        gSeen.clear();
        ZorvS_DrainFifo();
        EXPECT_EQ(gSeen, (std::vector<intptr_t>{3}));  // the next message still runs
        EXPECT_TRUE(ZorvR_FifoIsEmpty(&gZorvFront.zvf_Fifo));
        EXPECT_EQ(ZorvF_DrainReturnList(), ZORV_ERR_F2B_FIFO);
        EXPECT_EQ(ZorvF_DrainReturnList(), 0);
    }
}

// A full FIFO: without a wait for room (or while no tick runs) the poster
// drains it itself; with one, it waits once, and a failed wait ends the post
// with the wait's error. A wait that ends without room while ticks still run
// leaves the FIFO full (-71); one that ends because the ticks stopped lets
// the poster drain.
TEST_F(FifoAlone, FullFifoDrainsOrWaitsForRoom) {
    Fill();
    ASSERT_EQ(ZorvF_PostToBack(2, Token(5)), 0);
    EXPECT_EQ(gSeen.size(), static_cast<size_t>(ZORV_FIFO_SIZE));
    EXPECT_EQ(gSeen.back(), ZORV_FIFO_SIZE);
    ZorvS_DrainFifo();
    gSeen.clear();

    struct Case {
        const char* name;
        bool drains;
        bool stops;
        int32_t result;
        int32_t post;
    };
    const Case cases[] = {
        {"a tick makes room", true, false, 0, 0},
        {"the wait gives up", false, false, ZORV_ERR_HOST_MUTEX, ZORV_ERR_HOST_MUTEX},
        {"no tick drains", false, false, 0, ZORV_ERR_FIFO_FULL},
        {"the ticks stopped meanwhile", false, true, 0, 0},
    };
    ZorvF_SetRoomWait({&Running, &WaitForRoom});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill();
        gWaits = 0;
        gRunning = 1;
        gWaitDrains = c.drains;
        gWaitStops = c.stops;
        gWaitResult = c.result;
        EXPECT_EQ(ZorvF_PostToBack(2, Token(5)), c.post);
        EXPECT_EQ(gWaits, 1);
        EXPECT_EQ(ZorvR_FifoIsFull(&gZorvFront.zvf_Fifo), c.post != 0);  // a failed post leaves no entry
        ZorvS_DrainFifo();
        EXPECT_EQ(gSeen.back(), c.post == 0 ? -5 : ZORV_FIFO_SIZE);
        gSeen.clear();
    }
    gRunning = 1;
    gWaitStops = false;
}

// The return list with made-up return kinds: the front's handler runs for
// every record but the newest, which stays as the dummy; a handler's error
// ends the drain and leaves the rest; a kind without a handler is -69.
TEST_F(FifoAlone, ReturnedRecordsGoToTheirHandlersBehindTheDummy) {
    static std::vector<ZorvNode*> taken;
    taken.clear();
    ZorvF_SetReturnHandler(5, [](ZorvNode* record) {
        taken.push_back(record);
        return 0;
    });
    ZorvF_SetReturnHandler(6, [](ZorvNode* record) {
        taken.push_back(record);
        return -1000;
    });
    ZorvNode a{}, b{}, c{}, d{}, e{};
    ZorvS_ReturnToFront(&a, 5);
    ZorvS_ReturnToFront(&b, 6);
    ZorvS_ReturnToFront(&c, 5);
    ZorvS_ReturnToFront(&d, 7);
    ZorvS_ReturnToFront(&e, 5);
    EXPECT_EQ(ZorvF_DrainReturnList(), -1000);  // the first dummy, a, then b fails
    EXPECT_EQ(taken, (std::vector<ZorvNode*>{&a, &b}));
    EXPECT_EQ(ZorvF_DrainReturnList(), ZORV_ERR_B2F_FIFO);  // c, then d has no handler
    EXPECT_EQ(taken, (std::vector<ZorvNode*>{&a, &b, &c}));
    EXPECT_EQ(ZorvF_DrainReturnList(), 0);  // e stays behind as the dummy
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(ZorvA_Load(gZorvFront.zvf_Returns.head), &e);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, 0);  // the first dummy was freed on the way
}

// A front thread posts while a back thread drains and returns each record
// with a kind that says its position: every message arrives once, in order,
// and every record but the last comes back in order.
TEST_F(FifoAlone, BothDirectionsBetweenTwoThreads) {
    constexpr int32_t kMessages = 20000;
    static std::vector<ZorvNode> records(kMessages);
    static std::vector<int32_t> order;
    order.clear();
    ZorvF_SetMessageHandler(3, [](void* record) { ZorvS_ReturnToFront(static_cast<ZorvNode*>(record), 5); });
    ZorvF_SetReturnHandler(5, [](ZorvNode* record) {
        order.push_back(static_cast<int32_t>(record - records.data()));
        return 0;
    });
    std::atomic<bool> done{false};
    std::thread back([&] {
        while (!done.load(std::memory_order_acquire)) ZorvS_DrainFifo();
        ZorvS_DrainFifo();
    });
    for (int32_t i = 0; i < kMessages; ++i) {
        // The front never drains the FIFO itself here: it waits for room.
        while (ZorvR_FifoIsFull(&gZorvFront.zvf_Fifo)) {
            ASSERT_EQ(ZorvF_DrainReturnList(), 0);
            std::this_thread::yield();
        }
        ASSERT_EQ(ZorvF_PostToBack(3, &records[i]), 0);
    }
    done.store(true, std::memory_order_release);
    back.join();
    ASSERT_EQ(ZorvF_DrainReturnList(), 0);
    ASSERT_EQ(order.size(), static_cast<size_t>(kMessages - 1));
    for (int32_t i = 0; i < kMessages - 1; ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(ZorvA_Load(gZorvFront.zvf_Returns.head), &records[kMessages - 1]);
}
}  // namespace
