// The engine under load while its stream runs: front threads create, wire,
// set, queue, start, stop and delete things at random, on their own and on
// each other's, and the back computes all the while. A token another thread
// deleted must be answered with -98, a unit freed while others read its
// outputs must leave them reading their own values, and a table replaced
// under a running reader must be freed only once nothing reads it. Meant to
// be run under the address and thread sanitizers as well.
//
// The device is the unpaced ALSA file device writing into /dev/null, so a
// few seconds hold many thousands of ticks. Each thread draws its choices
// from a seed of its own, printed at the start; ZORV_STRESS_SEED and
// ZORV_STRESS_SECONDS change the seeds' base and the run's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/front.h"
#include "ugens/catalog.h"
#include "units/unit.h"
#include "tests/realtime/device_environment.h"
#include "zorv.h"

namespace {
constexpr int kThreads = 4;
constexpr double kDefaultSeconds = 3.0;
constexpr uint32_t kDefaultSeedBase = 0x5EED0000u;
constexpr int kDelayParam = 256;  // the length of a delay line, for the kinds that take one

int32_t ThingCount() { return gZorvFront.zvf_ThingCount; }

uint32_t SeedBase() {
    const char* text = std::getenv("ZORV_STRESS_SEED");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : kDefaultSeedBase;
}

double RunSeconds() {
    const char* text = std::getenv("ZORV_STRESS_SECONDS");
    return text != nullptr ? std::atof(text) : kDefaultSeconds;
}

class StressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Zorv_Initialize(), 0);
        ASSERT_EQ(Zorv_Start(0, 44100.0), 0) << "the ALSA file device should be the default device";
    }
    void TearDown() override {
        if (gZorvFront.zvf_InitCount > 0) {
            Zorv_Stop();
            EXPECT_EQ(Zorv_Terminate(), 0);
        }
    }

    // Lets a few ticks pass with commands on the way (starts of a unit that
    // runs already, which change nothing), so that every record the back
    // handed over before is followed by a newer one on the return list and
    // the next call frees it.
    static void SettleReturns(int32_t runningUnit) {
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(Zorv_StartUnitAt(Zorv_GetTickCount() + 1, runningUnit), 0);
            ASSERT_EQ(Zorv_SleepForTicks(4), 0);
        }
        ASSERT_EQ(Zorv_GetPriority(runningUnit), 1);  // a call that collects from the back
    }

    static void ConnectStereo(int32_t source, int32_t sourceParts, int32_t out) {
        for (int32_t part = 0; part < 2; ++part) {
            ASSERT_EQ(Zorv_ConnectUnits(source, ZORV_PORT_OUTPUT, sourceParts == 2 ? part : 0, out,
                                        ZORV_PORT_INPUT, part),
                      0);
        }
    }
};

// What the random operations from several threads (the last test) work on.
enum class Kind { Unit, Circuit, Sample, Envelope, Table };

struct Item {
    int32_t token = 0;
    Kind kind = Kind::Unit;
    const ZorvUnitClass* cls = nullptr;  // units only
    int32_t frames = 0;                  // data only: frames, envelope frames or values
    int32_t channels = 0;                // samples only
};

// Tokens that every thread may use, deleted ones included: a thread that
// finds a token stale is answered -98. Guarded by the test's own mutex.
class SharedPool {
public:
    void Publish(const Item& item, std::mt19937& rng) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.size() < kCapacity) {
            items_.push_back(item);
        } else {
            items_[rng() % items_.size()] = item;
        }
    }
    template <typename Match>
    bool Pick(std::mt19937& rng, Match match, Item* found) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) return false;
        const size_t start = rng() % items_.size();
        for (size_t k = 0; k < items_.size(); ++k) {
            const Item& item = items_[(start + k) % items_.size()];
            if (match(item)) {
                *found = item;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr size_t kCapacity = 256;
    std::mutex mutex_;
    std::vector<Item> items_;
};

// What each kind of operation was answered, over all threads.
class Tally {
public:
    void Count(const std::string& op, int32_t result) {
        std::lock_guard<std::mutex> lock(mutex_);
        counts_[op][result < 0 ? result : (result > 0 && result != ZORV_WARN_PORT_ALREADY_CONNECTED ? 1 : result)]++;
    }
    void Unexpected(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unexpected_.size() < 20) unexpected_.push_back(what);
        ++unexpectedCount_;
    }
    int64_t Of(const std::string& op, int32_t result) {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[op][result];
    }
    int64_t StaleAnswers() {
        std::lock_guard<std::mutex> lock(mutex_);
        int64_t n = 0;
        for (auto& [op, byResult] : counts_) n += byResult[ZORV_ERR_INVALID_TOKEN];
        return n;
    }
    int64_t UnexpectedCount() const { return unexpectedCount_; }
    const std::vector<std::string>& UnexpectedExamples() const { return unexpected_; }
    void Print() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [op, byResult] : counts_) {
            std::printf("  %-14s", op.c_str());
            for (auto& [result, n] : byResult) std::printf(" [%d]=%lld", result, static_cast<long long>(n));
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::map<int32_t, int64_t>> counts_;  // result 1 stands for a token
    std::vector<std::string> unexpected_;
    std::atomic<int64_t> unexpectedCount_{0};
};

const std::vector<const ZorvUnitClass*>& RegisteredKinds() {
    static const std::vector<const ZorvUnitClass*> kinds = [] {
        std::vector<const ZorvUnitClass*> all;
        for (const ZorvUnitClass* cls : ZorvCatalogClasses()) all.push_back(cls);
        return all;
    }();
    return kinds;
}

const ZorvUnitClass* ClassOf(uint32_t typeId) {
    for (const ZorvUnitClass* cls : RegisteredKinds()) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}

bool HasPort(const ZorvUnitClass* cls, int kindMask) {
    for (int p = 0; cls != nullptr && p < cls->zvc_NumPorts; ++p) {
        if ((cls->zvc_Ports[p].zvp_Kind & kindMask) != 0) return true;
    }
    return false;
}

const ZorvPortDesc* RandomPort(const ZorvUnitClass* cls, int kindMask, std::mt19937& rng) {
    std::vector<const ZorvPortDesc*> ports;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        if ((cls->zvc_Ports[p].zvp_Kind & kindMask) != 0) ports.push_back(&cls->zvc_Ports[p]);
    }
    return ports.empty() ? nullptr : ports[rng() % ports.size()];
}

bool IsStereoQueue(const ZorvPortDesc& port) { return port.zvp_Default > 1.5f; }

// One front thread: a list of its own things and a stream of random calls.
class Worker {
public:
    Worker(int index, uint32_t seed, SharedPool& pool, Tally& tally, const std::atomic<bool>& stop)
        : index_(index), seed_(seed), rng_(seed), pool_(pool), tally_(tally), stop_(stop) {}

    void Run() {
        while (!stop_.load(std::memory_order_relaxed)) Step();
    }
    int64_t Steps() const { return steps_; }

private:
    static constexpr size_t kMaxOwn = 48;

    int Roll(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
    int32_t TickAhead() { return Zorv_GetTickCount() + Roll(80) - 4; }  // a few already past

    // Every answer must be one of those the call can give to a thread whose
    // tokens other threads may delete; a token (any positive value) counts
    // when `token` is set.
    void Check(const char* op, int32_t result, std::initializer_list<int32_t> allowed, bool token = false) {
        tally_.Count(op, result);
        if (token && result > 0 && result != ZORV_WARN_PORT_ALREADY_CONNECTED) return;
        if (std::find(allowed.begin(), allowed.end(), result) != allowed.end()) return;
        char text[160];
        std::snprintf(text, sizeof text, "thread %d (seed 0x%08x) step %lld: %s returned %d (%s)", index_, seed_,
                      static_cast<long long>(steps_), op, result, Zorv_ErrorCodeToText(result));
        tally_.Unexpected(text);
    }

    // An item of this thread's or of the shared pool that matches.
    template <typename Match>
    bool Pick(Match match, Item* found) {
        const bool shared = Roll(10) < 4;
        if (shared && pool_.Pick(rng_, match, found)) return true;
        if (!own_.empty()) {
            const size_t start = rng_() % own_.size();
            for (size_t k = 0; k < own_.size(); ++k) {
                const Item& item = own_[(start + k) % own_.size()];
                if (match(item)) {
                    *found = item;
                    return true;
                }
            }
        }
        return !shared && pool_.Pick(rng_, match, found);
    }

    void Keep(const Item& item) {
        own_.push_back(item);
        if (Roll(2) == 0) pool_.Publish(item, rng_);
    }

    void Step() {
        ++steps_;
        if (own_.size() >= kMaxOwn) return DeleteSomething();
        const int r = Roll(100);
        if (r < 14) return CreateUnit();
        if (r < 20) return CreateData();
        if (r < 34) return Connect();
        if (r < 38) return Disconnect();
        if (r < 52) return SetPortAt();
        if (r < 60) return QueueData();
        if (r < 63) return ClearQueue();
        if (r < 71) return StartAt();
        if (r < 76) return StopAt();
        if (r < 82) return UseNewTable();
        if (r < 84) return CreateCircuit();
        if (r < 87) return WriteData();
        if (r < 88) return SetPriority();
        if (r < 90) return Check("SleepForTicks", Zorv_SleepForTicks(1 + Roll(3)), {0});
        return DeleteSomething();
    }

    // The kinds every patch needs are drawn more often than the rest.
    const ZorvUnitClass* RandomKind() {
        static const uint32_t kCommon[] = {
            ZORV_UNIT_WAVE_SINE,   ZORV_UNIT_WAVE_TABLE,         ZORV_UNIT_TABLE_LOOKUP,
            ZORV_UNIT_MATH_ADD,    ZORV_UNIT_MIX_PAN,            ZORV_UNIT_LINE_OUT,
            ZORV_UNIT_BUS_WRITER,  ZORV_UNIT_BUS_READER,         ZORV_UNIT_PLAYER_SAMPLE_MONO,
            ZORV_UNIT_PLAYER_ENVELOPE, ZORV_UNIT_RECORDER_SAMPLE_MONO,
        };
        if (Roll(2) == 0) {
            if (const ZorvUnitClass* cls = ClassOf(kCommon[Roll(static_cast<int>(std::size(kCommon)))])) return cls;
        }
        return RegisteredKinds()[rng_() % RegisteredKinds().size()];
    }

    Item NewUnit(const ZorvUnitClass* cls) {
        const int32_t token = Zorv_CreateUnit(static_cast<int32_t>(cls->zvc_TypeId), 0, kDelayParam);
        Check("CreateUnit", token, {}, true);
        return Item{token, Kind::Unit, cls, 0, 0};
    }

    void CreateUnit() {
        const Item item = NewUnit(RandomKind());
        if (item.token > 0) Keep(item);
    }

    Item NewTable() {
        const int32_t values = 1 + Roll(256);
        const int32_t token = Zorv_CreateTable(values);
        Check("CreateTable", token, {}, true);
        return Item{token, Kind::Table, nullptr, values, 0};
    }

    void CreateData() {
        Item item;
        switch (Roll(3)) {
            case 0: {
                const int32_t frames = 1 + Roll(4000);
                const int32_t channels = 1 + Roll(2);
                item = Item{Zorv_CreateSample(frames, channels), Kind::Sample, nullptr, frames, channels};
                Check("CreateSample", item.token, {}, true);
                break;
            }
            case 1: {
                const int32_t frames = 1 + Roll(8);
                item = Item{Zorv_CreateEnvelope(frames), Kind::Envelope, nullptr, frames, 0};
                Check("CreateEnvelope", item.token, {}, true);
                break;
            }
            default: item = NewTable(); break;
        }
        if (item.token <= 0) return;
        Keep(item);
        if (Roll(2) == 0) WriteInto(item);
    }

    void WriteInto(const Item& item) {
        switch (item.kind) {
            case Kind::Sample: {
                const int32_t first = Roll(item.frames);
                const int32_t frames = 1 + Roll(item.frames - first);
                std::vector<int16_t> values(static_cast<size_t>(frames * item.channels));
                for (int16_t& v : values) v = static_cast<int16_t>(Roll(20000) - 10000);
                Check("WriteSample", Zorv_WriteSample(item.token, first, values.data(), frames),
                      {0, ZORV_ERR_INVALID_TOKEN});
                break;
            }
            case Kind::Envelope: {
                std::vector<double> frames(static_cast<size_t>(item.frames) * 2);
                for (size_t i = 0; i < frames.size(); i += 2) {
                    frames[i] = Uniform(0.0, 0.02);  // duration in seconds
                    frames[i + 1] = Uniform(-1.0, 1.0);
                }
                Check("WriteEnvelope", Zorv_WriteEnvelope(item.token, 0, frames.data(), item.frames),
                      {0, ZORV_ERR_INVALID_TOKEN});
                break;
            }
            case Kind::Table: {
                std::vector<int16_t> values(static_cast<size_t>(item.frames));
                for (int16_t& v : values) v = static_cast<int16_t>(Roll(65536) - 32768);
                Check("WriteTable", Zorv_WriteTable(item.token, 0, values.data(), item.frames),
                      {0, ZORV_ERR_INVALID_TOKEN});
                break;
            }
            default: break;
        }
    }

    void WriteData() {
        Item item;
        if (Pick([](const Item& i) { return i.kind == Kind::Sample || i.kind == Kind::Envelope || i.kind == Kind::Table; },
                 &item)) {
            WriteInto(item);
        }
    }

    // An output to an input, or a bus output to a bus input, of any two units
    // (the same unit too), this thread's or another's.
    void Connect() {
        Item source, dest;
        const bool bus = Roll(4) == 0;
        const int sourceKind = bus ? ZV_PORT_BUS_OUTPUT : ZV_PORT_OUTPUT;
        const int destKind = bus ? ZV_PORT_BUS_INPUT : ZV_PORT_INPUT;
        if (!Pick([&](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, sourceKind); }, &source)) return;
        if (!Pick([&](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, destKind); }, &dest)) return;
        const ZorvPortDesc* from = RandomPort(source.cls, sourceKind, rng_);
        const ZorvPortDesc* to = RandomPort(dest.cls, destKind, rng_);
        Check("ConnectUnits",
              Zorv_ConnectUnits(source.token, static_cast<int32_t>(from->zvp_Id), Roll(from->zvp_NumParts), dest.token,
                                static_cast<int32_t>(to->zvp_Id), Roll(to->zvp_NumParts)),
              {0, ZORV_WARN_PORT_ALREADY_CONNECTED, ZORV_ERR_INVALID_TOKEN});
    }

    void Disconnect() {
        constexpr int kMask = ZV_PORT_INPUT | ZV_PORT_OUTPUT | ZV_PORT_BUS_INPUT | ZV_PORT_BUS_OUTPUT;
        Item unit;
        if (!Pick([&](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, kMask); }, &unit)) return;
        const ZorvPortDesc* port = RandomPort(unit.cls, kMask, rng_);
        Check("DisconnectUnits",
              Zorv_DisconnectUnits(unit.token, static_cast<int32_t>(port->zvp_Id), Roll(port->zvp_NumParts)),
              {0, ZORV_ERR_NOT_CONNECTED, ZORV_ERR_INVALID_TOKEN});
    }

    void SetPortAt() {
        constexpr int kMask = ZV_PORT_INPUT | ZV_PORT_VARIABLE;
        Item unit;
        if (!Pick([&](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, kMask); }, &unit)) return;
        const ZorvPortDesc* port = RandomPort(unit.cls, kMask, rng_);
        const double value = port->zvp_Id == ZORV_PORT_FREQUENCY ? Uniform(20.0, 4000.0) : Uniform(-1.0, 1.0);
        Check("SetPortAt",
              Zorv_SetPortAt(TickAhead(), unit.token, static_cast<int32_t>(port->zvp_Id), Roll(port->zvp_NumParts),
                             value),
              {0, ZORV_WARN_PORT_ALREADY_CONNECTED, ZORV_ERR_INVALID_TOKEN});
    }

    // A stretch of a sample with the port's number of channels, or of an
    // envelope for the envelope player; looping or stopping at its end sometimes.
    void QueueData() {
        Item unit;
        if (!Pick([](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, ZV_PORT_QUEUE); }, &unit)) return;
        const ZorvPortDesc* port = RandomPort(unit.cls, ZV_PORT_QUEUE, rng_);
        const bool envelope = unit.cls->zvc_TypeId == ZORV_UNIT_PLAYER_ENVELOPE;
        const int32_t channels = IsStereoQueue(*port) ? 2 : 1;
        Item data;
        if (!Pick([&](const Item& i) {
                return envelope ? i.kind == Kind::Envelope : (i.kind == Kind::Sample && i.channels == channels);
            },
            &data)) {
            return;
        }
        const int32_t first = Roll(data.frames);
        const int32_t frames = 1 + Roll(data.frames - first);
        static const int32_t kFlags[] = {0, 0, ZORV_QUEUE_LOOP, ZORV_QUEUE_AUTO_STOP,
                                         ZORV_QUEUE_LOOP | ZORV_QUEUE_AUTO_STOP};
        Check("QueueDataAt",
              Zorv_QueueDataAt(TickAhead(), unit.token, port->zvp_Id, data.token, first, frames,
                               kFlags[Roll(static_cast<int>(std::size(kFlags)))]),
              {0, ZORV_ERR_INVALID_TOKEN});
    }

    void ClearQueue() {
        Item unit;
        if (!Pick([](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, ZV_PORT_QUEUE); }, &unit)) return;
        const ZorvPortDesc* port = RandomPort(unit.cls, ZV_PORT_QUEUE, rng_);
        Check("ClearQueueAt", Zorv_ClearDataQueueAt(TickAhead(), unit.token, port->zvp_Id),
              {0, ZORV_ERR_INVALID_TOKEN});
    }

    static bool IsUnit(const Item& i) { return i.kind == Kind::Unit || i.kind == Kind::Circuit; }

    void StartAt() {
        Item unit;
        if (Pick(IsUnit, &unit)) Check("StartUnitAt", Zorv_StartUnitAt(TickAhead(), unit.token), {0, ZORV_ERR_INVALID_TOKEN});
    }

    void StopAt() {
        Item unit;
        if (Pick(IsUnit, &unit)) Check("StopUnitAt", Zorv_StopUnitAt(TickAhead(), unit.token), {0, ZORV_ERR_INVALID_TOKEN});
    }

    void SetPriority() {
        Item unit;
        if (Pick(IsUnit, &unit)) Check("SetPriority", Zorv_SetPriority(unit.token, Roll(3)), {0, ZORV_ERR_INVALID_TOKEN});
    }

    // A new table for a table reader, often one that runs; the table's token
    // is sometimes deleted at once, so the port holds its only reference and
    // the next replacement frees it.
    void UseNewTable() {
        Item unit;
        if (!Pick([](const Item& i) { return i.kind == Kind::Unit && HasPort(i.cls, ZV_PORT_TABLE); }, &unit)) {
            return;
        }
        Item table = NewTable();
        if (table.token <= 0) return;
        WriteInto(table);
        const ZorvPortDesc* port = RandomPort(unit.cls, ZV_PORT_TABLE, rng_);
        if (Roll(4) == 0) {
            Check("StartUnitAt", Zorv_StartUnitAt(Zorv_GetTickCount(), unit.token), {0, ZORV_ERR_INVALID_TOKEN});
        }
        Check("UseTable", Zorv_UseTable(unit.token, static_cast<int32_t>(port->zvp_Id), 0, Roll(8) == 0 ? 0 : table.token),
              {0, ZORV_ERR_INVALID_TOKEN});
        if (Roll(2) == 0) {
            Check("Delete", Zorv_Delete(table.token), {0});
        } else {
            Keep(table);
        }
    }

    // Mostly a circuit of fresh, stopped units wired in a chain; sometimes
    // one of units this thread holds, which may have been started, put in a
    // circuit or deleted meanwhile.
    void CreateCircuit() {
        std::vector<int32_t> members;
        const int count = 2 + Roll(3);
        if (Roll(4) != 0) {
            std::vector<Item> fresh;
            for (int k = 0; k < count; ++k) {
                const Item item = NewUnit(RandomKind());
                if (item.token <= 0) return;
                fresh.push_back(item);
            }
            for (size_t k = 0; k + 1 < fresh.size(); ++k) {
                const ZorvPortDesc* from = RandomPort(fresh[k].cls, ZV_PORT_OUTPUT, rng_);
                const ZorvPortDesc* to = RandomPort(fresh[k + 1].cls, ZV_PORT_INPUT, rng_);
                if (from == nullptr || to == nullptr) continue;
                Check("ConnectUnits",
                      Zorv_ConnectUnits(fresh[k].token, static_cast<int32_t>(from->zvp_Id), 0, fresh[k + 1].token,
                                        static_cast<int32_t>(to->zvp_Id), 0),
                      {0});
            }
            for (const Item& item : fresh) members.push_back(item.token);
            // No other thread knows these units yet: the circuit must be made.
            const int32_t circuit = Zorv_CreateCircuit(members.data(), static_cast<uint32_t>(members.size()), 0);
            Check("CreateCircuit", circuit, {}, true);
            if (circuit <= 0) return;
            if (Roll(2) == 0) Check("StartUnitAt", Zorv_StartUnitAt(TickAhead(), circuit), {0});
            for (const Item& item : fresh) Keep(item);
            Keep(Item{circuit, Kind::Circuit, nullptr, 0, 0});
            return;
        }
        for (const Item& item : own_) {
            if (IsUnit(item) && std::find(members.begin(), members.end(), item.token) == members.end() &&
                Roll(3) == 0) {
                members.push_back(item.token);
            }
            if (members.size() == static_cast<size_t>(count)) break;
        }
        if (members.empty()) return;
        const int32_t circuit = Zorv_CreateCircuit(members.data(), static_cast<uint32_t>(members.size()), 0);
        Check("CreateCircuit", circuit,
              {ZORV_ERR_INVALID_TOKEN, ZORV_ERR_ALREADY_STARTED, ZORV_ERR_NOT_INDEPENDENT}, true);
        if (circuit > 0) Keep(Item{circuit, Kind::Circuit, nullptr, 0, 0});
    }

    // Deletes one of this thread's things, or one of the pool's, whoever made it.
    void DeleteSomething() {
        Item item;
        if (Roll(4) == 0 && pool_.Pick(rng_, [](const Item&) { return true; }, &item)) {
            Check("Delete", Zorv_Delete(item.token), {0, ZORV_ERR_INVALID_TOKEN});
            return;
        }
        if (own_.empty()) return;
        const size_t at = rng_() % own_.size();
        item = own_[at];
        own_[at] = own_.back();
        own_.pop_back();
        Check("Delete", Zorv_Delete(item.token), {0, ZORV_ERR_INVALID_TOKEN});
    }

    const int index_;
    const uint32_t seed_;
    std::mt19937 rng_;
    SharedPool& pool_;
    Tally& tally_;
    const std::atomic<bool>& stop_;
    std::vector<Item> own_;
    int64_t steps_ = 0;
};
}  // namespace

// A sine that feeds a running pan into a running line output is deleted
// while all three run, again and again, sometimes before its start has been
// executed. Each freed sine leaves the pan's input unconnected; afterwards the
// chain still carries a new sine.
TEST_F(StressTest, DeletingASourceThatFeedsARunningChain) {
    const int32_t pan = Zorv_CreateUnit(ZORV_UNIT_MIX_PAN, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    ASSERT_GT(pan, 0);
    ASSERT_GT(out, 0);
    ConnectStereo(pan, 2, out);
    ASSERT_EQ(Zorv_StartUnit(pan), 0);
    ASSERT_EQ(Zorv_StartUnit(out), 0);
    const int32_t chain = ThingCount();

    const int32_t firstTick = Zorv_GetTickCount();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        ASSERT_GT(sine, 0);
        ASSERT_EQ(Zorv_SetPort(sine, ZORV_PORT_FREQUENCY, 0, 200.0 + i), 0);
        // The sine before may not be freed yet: then this replaces its connection.
        const int32_t connected = Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, pan, ZORV_PORT_INPUT, 0);
        ASSERT_TRUE(connected == 0 || connected == ZORV_WARN_PORT_ALREADY_CONNECTED) << connected;
        ASSERT_EQ(Zorv_StartUnit(sine), 0);
        if (i % 4 != 0) {
            ASSERT_EQ(Zorv_SleepForTicks(1 + i % 3), 0);
        }  // else deleted before its start is executed
        ASSERT_EQ(Zorv_Delete(sine), 0);
        EXPECT_EQ(Zorv_Delete(sine), ZORV_ERR_INVALID_TOKEN);
    }
    SettleReturns(pan);
    EXPECT_GT(Zorv_GetTickCount() - firstTick, 200) << "the chain ran while the sines came and went";
    EXPECT_EQ(ThingCount(), chain) << "every deleted sine was freed";
    EXPECT_EQ(Zorv_DisconnectUnits(pan, ZORV_PORT_INPUT, 0), ZORV_ERR_NOT_CONNECTED)
        << "freeing the sines broke their connections";
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);

    // The chain still works: a new sine is heard through it.
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    ASSERT_EQ(Zorv_SetPort(sine, ZORV_PORT_PHASE, 0, 0.25), 0);
    ASSERT_EQ(Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, pan, ZORV_PORT_INPUT, 0), 0);
    ASSERT_EQ(Zorv_StartUnit(sine), 0);
    ASSERT_EQ(Zorv_SleepForTicks(8), 0);
    const int32_t stopTick = Zorv_GetTickCount() + 2;
    for (int32_t unit : {sine, pan, out}) ASSERT_EQ(Zorv_StopUnitAt(stopTick, unit), 0);
    ASSERT_EQ(Zorv_SleepUntilTick(stopTick + 4), 0);  // read once the back has stopped writing them
    EXPECT_NE(Zorv_GetPort(pan, ZORV_PORT_OUTPUT, 0), 0.0);
    EXPECT_EQ(Zorv_GetPort(pan, ZORV_PORT_INPUT, 0), Zorv_GetPort(sine, ZORV_PORT_OUTPUT, 0));

    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

// A running table oscillator gets a new table 200 times, each deleted as soon
// as it is attached, so that replacing it drops its last reference while the
// oscillator may be reading it. Every replaced table is freed; the last one
// is what the oscillator plays.
TEST_F(StressTest, ReplacingTheTableOfARunningWaveTable) {
    const int32_t wave = Zorv_CreateUnit(ZORV_UNIT_WAVE_TABLE, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    ASSERT_GT(wave, 0);
    ASSERT_GT(out, 0);
    ASSERT_EQ(Zorv_SetPort(wave, ZORV_PORT_AMPLITUDE, 0, 0.5), 0);
    ConnectStereo(wave, 1, out);
    ASSERT_EQ(Zorv_StartUnit(wave), 0);
    ASSERT_EQ(Zorv_StartUnit(out), 0);
    const int32_t patch = ThingCount();

    int16_t lastValue = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const int32_t count = 1 + (i * 7) % 300;
        const int32_t table = Zorv_CreateTable(count);
        ASSERT_GT(table, 0);
        lastValue = static_cast<int16_t>(256 * (1 + i % 100) * (i % 2 == 0 ? 1 : -1));
        const std::vector<int16_t> values(static_cast<size_t>(count), lastValue);
        ASSERT_EQ(Zorv_WriteTable(table, 0, values.data(), count), 0);
        ASSERT_EQ(Zorv_UseTable(wave, ZORV_PORT_TABLE, 0, table), 0);
        ASSERT_EQ(Zorv_Delete(table), 0);  // the port's reference keeps it
        if (i % 3 == 0) {
            ASSERT_EQ(Zorv_SleepForTicks(1), 0);
        }
    }
    ASSERT_EQ(Zorv_SleepForTicks(4), 0);  // the last table has been read
    SettleReturns(out);
    EXPECT_EQ(ThingCount(), patch + 1) << "only the attached table is left of the 200";
    ASSERT_EQ(Zorv_StopUnit(wave), 0);
    ASSERT_EQ(Zorv_SleepForTicks(4), 0);
    // A constant table reads as its value at every position.
    EXPECT_EQ(Zorv_GetPort(wave, ZORV_PORT_OUTPUT, 0), lastValue / 32768.0 * 0.5);

    ASSERT_EQ(Zorv_UseTable(wave, ZORV_PORT_TABLE, 0, 0), 0);  // detaching frees the last one
    SettleReturns(out);
    EXPECT_EQ(ThingCount(), patch);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

// A second thread reads ports of running units while the stream computes
// them, for a second and a half: outputs of sines and of filters computed
// in batches, an input connected to one of them, an input the main thread
// keeps setting, and a variable the units write back. Every read must give
// a value the unit can hold (from the block before or after the one being
// computed), and the thread sanitizer must see no race.
TEST_F(StressTest, ReadingPortsOfRunningUnitsFromAnotherThread) {
    constexpr int kVoices = 16;
    std::vector<int32_t> sines, filters;
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    ASSERT_GT(out, 0);
    for (int k = 0; k < kVoices; ++k) {
        const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_STATE_VARIABLE, 0, 0);
        ASSERT_GT(sine, 0);
        ASSERT_GT(filter, 0);
        ASSERT_EQ(Zorv_SetPort(sine, ZORV_PORT_FREQUENCY, 0, 220.0 + 31.0 * k), 0);
        ASSERT_EQ(Zorv_SetPort(sine, ZORV_PORT_AMPLITUDE, 0, 0.05), 0);
        ASSERT_EQ(Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0), 0);
        sines.push_back(sine);
        filters.push_back(filter);
    }
    for (int k = 0; k < kVoices; ++k) ASSERT_EQ(Zorv_StartUnit(sines[k]), 0);
    for (int k = 0; k < kVoices; ++k) ASSERT_EQ(Zorv_StartUnit(filters[k]), 0);
    ASSERT_EQ(Zorv_ConnectUnits(filters[0], ZORV_PORT_LOWPASS, 0, out, ZORV_PORT_INPUT, 0), 0);
    ASSERT_EQ(Zorv_StartUnit(out), 0);
    ASSERT_EQ(Zorv_SleepForTicks(4), 0);

    std::atomic<bool> done{false};
    std::atomic<int64_t> reads{0};
    std::atomic<int> wrong{0};
    std::atomic<double> firstWrong{0.0};
    std::thread reader([&] {
        auto note = [&](double v) {
            if (wrong.fetch_add(1) == 0) firstWrong.store(v);
        };
        auto within = [&](double v, double bound) {
            if (!(v >= -bound && v <= bound)) note(v);
        };
        while (!done.load()) {
            for (int k = 0; k < kVoices; ++k) {
                within(Zorv_GetPort(sines[k], ZORV_PORT_OUTPUT, 0), 0.0501);  // 0.05 in single precision is a little above
                within(Zorv_GetPort(sines[k], ZORV_PORT_PHASE, 0), 1.0);
                within(Zorv_GetPort(filters[k], ZORV_PORT_INPUT, 0), 0.0501);
                within(Zorv_GetPort(filters[k], ZORV_PORT_LOWPASS, 0), 1.0);
                within(Zorv_GetPort(filters[k], ZORV_PORT_OUTPUT, 0), 1.0);
                const double damping = Zorv_GetPort(filters[k], ZORV_PORT_DAMPING, 0);
                if (damping != 0.25 && damping != 0.5 && damping != static_cast<double>(0.2f)) note(damping);
                reads.fetch_add(6);
            }
            within(Zorv_GetPort(out, ZORV_PORT_INPUT, 0), 1.0);
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        for (int32_t filter : filters) ASSERT_EQ(Zorv_SetPort(filter, ZORV_PORT_DAMPING, 0, i % 2 == 0 ? 0.25 : 0.5), 0);
        ASSERT_EQ(Zorv_SleepForTicks(1), 0);
    }
    done.store(true);
    reader.join();
    EXPECT_GT(reads.load(), 1000);
    EXPECT_EQ(wrong.load(), 0) << "reads outside what the units can hold, the first " << firstWrong.load();
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

// ---- Random operations from several threads ----------------------------------------

// Several front threads at random while the stream runs, for a few seconds;
// then the engine stops and terminates with nothing left allocated.
TEST_F(StressTest, RandomOperationsFromSeveralThreadsWhileTheStreamRuns) {
    const uint32_t base = SeedBase();
    const double seconds = RunSeconds();
    std::printf("Stress: %d threads for %.1f s; seeds 0x%08x + thread index (ZORV_STRESS_SEED sets the base)\n",
                kThreads, seconds, base);
    std::fflush(stdout);

    SharedPool pool;
    Tally tally;
    std::atomic<bool> stop{false};
    std::vector<Worker> workers;
    workers.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) workers.emplace_back(t, base + static_cast<uint32_t>(t), pool, tally, stop);

    const int32_t firstTick = Zorv_GetTickCount();
    std::vector<std::thread> threads;
    for (Worker& worker : workers) threads.emplace_back([&worker] { worker.Run(); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& thread : threads) thread.join();
    const int32_t ticks = Zorv_GetTickCount() - firstTick;

    int64_t steps = 0;
    for (const Worker& worker : workers) steps += worker.Steps();
    std::printf("Stress: %lld calls in %d ticks\n", static_cast<long long>(steps), ticks);
    tally.Print();

    EXPECT_EQ(tally.UnexpectedCount(), 0);
    for (const std::string& example : tally.UnexpectedExamples()) ADD_FAILURE() << example;
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    // Loose: the stream ran throughout, and the threads really did meet each
    // other's deletions and wire, start and feed units.
    EXPECT_GT(ticks, 200);
    EXPECT_GT(tally.StaleAnswers(), 0) << "no thread met a token another had deleted";
    EXPECT_GT(tally.Of("ConnectUnits", 0) + tally.Of("ConnectUnits", ZORV_WARN_PORT_ALREADY_CONNECTED), 0);
    EXPECT_GT(tally.Of("StartUnitAt", 0), 0);
    EXPECT_GT(tally.Of("QueueDataAt", 0), 0);
    EXPECT_GT(tally.Of("UseTable", 0), 0);
    EXPECT_GT(tally.Of("CreateCircuit", 1), 0);

    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0) << "allocations left live";
}
