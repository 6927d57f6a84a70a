// The audio server fails under a running program: a JACK dummy server of
// this test's own is killed and started again, or frozen and resumed. Every
// call returns within the stall bound (a second at 44100 frames a second),
// with a margin for a loaded machine; a frozen server that resumes loses
// nothing; a killed one is reported, the stop returns at once, and a new
// start plays on the new server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/front.h"
#include "host/host.h"
#include "zorv.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// The test's own devices: its JACK server's name, and ALSA's default device
// playing through that server (the path a start takes where the audio
// library's JACK client was lost with an earlier server).
const bool kEnvironment = [] {
    setenv("ALSA_CONFIG_PATH", ZORV_ALSA_CONFIG, 1);
    setenv("JACK_DEFAULT_SERVER", ZORV_JACK_FAULTS_SERVER, 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    return true;
}();

constexpr double kBoundSeconds = 1.0;   // the stall bound at 44100
constexpr double kMarginSeconds = 3.0;  // for a loaded machine
constexpr double kLongest = kBoundSeconds + kMarginSeconds;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A JACK dummy server started, signalled and ended by its process id.
class JackServer {
public:
    // Ended cleanly where it can be: a server that ends by a signal it can
    // handle takes its name out of the machine's table of JACK servers,
    // which has room for a few only (a killed one's stays until a server of
    // that name starts again).
    ~JackServer() {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
            EndCleanly();
        }
    }
    // Starts it and waits (at most 20 s) until it answers.
    bool Start() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, ZORV_FAULTS_LOG, O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const char* argv[] = {"jackd", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "512", nullptr};
        const int spawned = posix_spawnp(&pid_, "jackd", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return false;
        const auto began = Clock::now();
        while (SecondsSince(began) < 20.0) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (std::system("jack_lsp >/dev/null 2>&1") == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void End(int signal) {
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // SIGTERM, then SIGKILL if it has not ended within 10 s.
    void EndCleanly() {
        kill(pid_, SIGTERM);
        const auto began = Clock::now();
        while (SecondsSince(began) < 10.0) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        End(SIGKILL);
    }
    void Freeze() { kill(pid_, SIGSTOP); }
    void Thaw() { kill(pid_, SIGCONT); }

private:
    pid_t pid_ = -1;
};

// A sine into the line output, playing.
int32_t PlaySine() {
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    EXPECT_EQ(Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0), 0);
    EXPECT_EQ(Zorv_StartUnit(sine), 0);
    EXPECT_EQ(Zorv_StartUnit(out), 0);
    return sine;
}

// A stream that resumes is stalled until its first tick: waits for it.
void WaitForATick() {
    const int32_t before = Zorv_GetTickCount();
    const auto began = Clock::now();
    while (Zorv_GetTickCount() == before && SecondsSince(began) < kLongest) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(Zorv_GetTickCount(), before) << "the stream resumed";
}

// Ticks advance and the sine's phase moves: the stream plays.
void ExpectPlaying(int32_t sine) {
    const int32_t before = Zorv_GetTickCount();
    const double phase = Zorv_GetPort(sine, ZORV_PORT_PHASE, 0);
    const auto began = Clock::now();
    EXPECT_EQ(Zorv_SleepForTicks(100), 0);
    EXPECT_LT(SecondsSince(began), kLongest);
    EXPECT_GE(Zorv_GetTickCount() - before, 100);
    EXPECT_NE(Zorv_GetPort(sine, ZORV_PORT_PHASE, 0), phase);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
}
}  // namespace

TEST(ServerFaults, AKilledServerIsReportedTheStopReturnsAndANewStartPlaysOnTheNewServer) {
    JackServer server;
    ASSERT_TRUE(server.Start()) << "see " << ZORV_FAULTS_LOG;
    ASSERT_EQ(Zorv_StartEngine(0, 44100.0), 0);
    const int32_t sine = PlaySine();
    ExpectPlaying(sine);

    server.End(SIGKILL);
    auto began = Clock::now();
    EXPECT_EQ(Zorv_SleepForTicks(689 * 60), ZORV_ERR_STREAM_STOPPED);  // a minute of ticks
    EXPECT_LT(SecondsSince(began), kLongest);
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_STREAM_STOPPED);
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_STREAM_STOPPED) << "for as long as the stream is lost";

    // Posts fill the FIFO; the one that finds it full gives up at once, the
    // bound having passed.
    began = Clock::now();
    int32_t refused = 0;
    for (int i = 0; i < ZORV_FIFO_SIZE + 8; ++i) {
        const int32_t result = Zorv_SetPortAt(Zorv_GetTickCount() + 100000, sine, ZORV_PORT_FREQUENCY, 0, 300.0 + i);
        if (result != 0) {
            EXPECT_EQ(result, ZORV_ERR_HOST_MUTEX);
            ++refused;
        }
    }
    EXPECT_EQ(refused, 8);
    EXPECT_LT(SecondsSince(began), kLongest);

    began = Clock::now();
    EXPECT_EQ(Zorv_Stop(), 0);
    EXPECT_LT(SecondsSince(began), kLongest) << "the stop returns promptly";
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(Zorv_SleepForTicks(10), ZORV_ERR_NOT_STARTED);

    ASSERT_TRUE(server.Start()) << "see " << ZORV_FAULTS_LOG;
    ASSERT_EQ(Zorv_Start(0, 44100.0), 0) << "a start once the server answers again";
    ExpectPlaying(sine);

    began = Clock::now();
    EXPECT_EQ(Zorv_StopEngine(), 0) << "allocations left live";
    EXPECT_LT(SecondsSince(began), kLongest);
}

// Deletes and posts while the server is frozen: they go through while the
// FIFO has room, then give up with -80 within the bound, changing nothing;
// another thread's calls meanwhile return within the bound too. Once the
// server resumes, everything accepted takes effect and the refused calls
// succeed.
TEST(ServerFaults, AFrozenServerKeepsEveryCallWithinTheBoundAndResumesWithoutLoss) {
    JackServer server;
    ASSERT_TRUE(server.Start()) << "see " << ZORV_FAULTS_LOG;
    ASSERT_EQ(Zorv_StartEngine(0, 44100.0), 0);
    const int32_t kept = PlaySine();
    std::vector<int32_t> doomed;
    for (int i = 0; i < 200; ++i) {
        doomed.push_back(PlaySine());
        ASSERT_GT(doomed.back(), 0);
    }
    const int32_t other = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    ExpectPlaying(kept);
    const int32_t objects = Zorv_GetObjectCount();

    std::atomic<bool> frozen{false}, done{false};
    std::atomic<double> otherLongest{0.0};
    std::thread neighbour([&] {
        while (!frozen) std::this_thread::yield();
        for (int i = 0; !done; ++i) {
            const auto began = Clock::now();
            const int32_t result = Zorv_SetPort(other, ZORV_PORT_AMPLITUDE, 0, (i % 10) / 10.0);
            const double took = SecondsSince(began);
            if (took > otherLongest) otherLongest = took;
            EXPECT_TRUE(result == 0 || result == ZORV_ERR_HOST_MUTEX) << result;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    server.Freeze();
    frozen = true;
    double longest = 0.0;
    auto timed = [&](auto call) {
        const auto began = Clock::now();
        const int32_t result = call();
        longest = std::max(longest, SecondsSince(began));
        return result;
    };
    // Half the units deleted while there is room.
    size_t deleted = 0;
    for (; deleted < doomed.size() / 2; ++deleted) {
        ASSERT_EQ(timed([&] { return Zorv_Delete(doomed[deleted]); }), 0);
    }
    // Posts until the FIFO is full and one is refused.
    double accepted = 0.0;
    int32_t refusedPosts = 0;
    for (int i = 1; i <= 2 * ZORV_FIFO_SIZE && refusedPosts < 3; ++i) {
        const int32_t result = timed([&] { return Zorv_SetPort(kept, ZORV_PORT_FREQUENCY, 0, 100.0 + i); });
        if (result == 0) {
            accepted = 100.0 + i;
        } else {
            EXPECT_EQ(result, ZORV_ERR_HOST_MUTEX);
            ++refusedPosts;
        }
    }
    EXPECT_EQ(refusedPosts, 3);
    // Deletes refused now keep their tokens.
    for (size_t i = deleted; i < deleted + 10; ++i) {
        EXPECT_EQ(timed([&] { return Zorv_Delete(doomed[i]); }), ZORV_ERR_HOST_MUTEX);
        EXPECT_GT(Zorv_GetPort(doomed[i], ZORV_PORT_FREQUENCY, 0), 0.0) << "still named by its token";
    }
    EXPECT_EQ(timed([] { return Zorv_SleepForTicks(10); }), ZORV_ERR_STREAM_STOPPED);
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_STREAM_STOPPED);
    EXPECT_LT(longest, kLongest) << "every call returns within the bound";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the neighbour keeps calling
    done = true;
    neighbour.join();
    EXPECT_LT(otherLongest.load(), kLongest) << "another thread's calls too";

    server.Thaw();
    WaitForATick();
    ExpectPlaying(kept);
    EXPECT_EQ(Zorv_GetPort(kept, ZORV_PORT_FREQUENCY, 0), accepted) << "the last accepted value took effect";
    for (; deleted < doomed.size(); ++deleted) ASSERT_EQ(Zorv_Delete(doomed[deleted]), 0);
    EXPECT_EQ(Zorv_SleepForTicks(20), 0);
    // A command returned behind the last freed sine lets the front take it.
    EXPECT_EQ(Zorv_SetPort(kept, ZORV_PORT_AMPLITUDE, 0, 0.5), 0);
    EXPECT_EQ(Zorv_SleepForTicks(20), 0);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    // Each deleted sine is freed; its line output stays, as does the rest.
    EXPECT_EQ(Zorv_GetObjectCount(), objects - static_cast<int32_t>(doomed.size()));
    EXPECT_EQ(Zorv_StopEngine(), 0) << "allocations left live";
}
