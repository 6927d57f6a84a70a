// The audio libraries' own messages while the host opens a stream: none on
// standard error at trace level 0, all of them at level 1, and the handlers
// the program had are back once the start returns. The host's own messages
// are printed at every level. Each case runs in a process of its own, with an
// ALSA configuration whose default device cannot be opened and a JACK server
// name that nothing answers, so both libraries have something to say.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "host/host.h"
#include "tests/support/engine.h"
#include "zorv.h"

namespace {
void* HandlerOf(const char* library, const char* variable) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    auto* slot = static_cast<void**>(dlsym(handle, variable));
    void* handler = slot != nullptr ? *slot : nullptr;
    dlclose(handle);
    return handler;
}

struct Handlers {
    void* alsa = HandlerOf("libasound.so.2", "snd_lib_error");
    void* jackError = HandlerOf("libjack.so.0", "jack_error_callback");
    void* jackInfo = HandlerOf("libjack.so.0", "jack_info_callback");
};

class QuietLibraries : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        char path[] = "/tmp/zorv-quiet-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        const std::string broken = "pcm.!default { type zorv_no_such_plugin }\n";
        ASSERT_EQ(write(fd, broken.data(), broken.size()), static_cast<ssize_t>(broken.size()));
        close(fd);
        config_ = path;
        setenv("ALSA_CONFIG_PATH", path, 1);
        setenv("ZORV_HOST_API", "alsa", 1);
        setenv("JACK_DEFAULT_SERVER", "zorv_quiet_nobody", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override { std::remove(config_.c_str()); }
    std::string config_;
};
}  // namespace

TEST_P(QuietLibraries, LibraryMessagesFollowTheTraceLevel) {
    const int trace = GetParam();
    const Handlers before;
    ASSERT_NE(before.alsa, nullptr) << "PortAudio is expected to link ALSA";
    ASSERT_EQ(Zorv_Initialize(), 0);
    Zorv_SetTrace(trace);
    int32_t result = 0;
    ::testing::internal::CaptureStderr();
    const std::string out = zorv_test::CaptureStdout([&] {
        result = Zorv_Start(0, 44100.0);
        std::fflush(stdout);
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, ZORV_ERR_HOST_INIT);
    EXPECT_NE(out.find("Pa_OpenStream error: "), std::string::npos) << out;
    EXPECT_NE(out.find("ZVHost_Start failed!\n"), std::string::npos) << out;
    if (trace == 0) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_NE(err.find("ALSA lib"), std::string::npos) << err;
    }
    const Handlers after;
    EXPECT_EQ(after.alsa, before.alsa);
    EXPECT_EQ(after.jackError, before.jackError);
    EXPECT_EQ(after.jackInfo, before.jackInfo);
    Zorv_SetTrace(0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(TraceLevels, QuietLibraries, ::testing::Values(0, 1));

// A host API the library does not offer: the open is refused with the
// library's own text, and the engine stays stopped.
TEST(HostApiByName, AnUnknownNameRefusesTheStart) {
    setenv("ZORV_HOST_API", "no-such-api", 1);
    ASSERT_EQ(Zorv_Initialize(), 0);
    int32_t result = 0;
    const std::string out = zorv_test::CaptureStdout([&] { result = Zorv_Start(0, 44100.0); });
    EXPECT_EQ(result, ZORV_ERR_HOST_INIT);
    EXPECT_EQ(out, std::string("Pa_OpenStream error: ") + "Host API not found\nZVHost_Start failed!\n");
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);  // not started: a first start
    EXPECT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

// Asking for devices opens nothing and prints nothing, not even the host's
// own messages: a program can say in its own words that there is no card.
TEST(HasAudioDevices, AnswersQuietlyWithoutStarting) {
    unsetenv("ZORV_HOST_API");
    EXPECT_EQ(Zorv_HasAudioDevices(0), ZORV_ERR_NOT_INITIALIZED);
    ASSERT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(Zorv_HasAudioDevices(ZORV_START_NON_REAL_TIME), 1);
    setenv("ZORV_HOST_API", "no-such-api", 1);
    int32_t unknown = -1;
    ::testing::internal::CaptureStderr();
    const std::string out = zorv_test::CaptureStdout([&] { unknown = Zorv_HasAudioDevices(0); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(unknown, 0) << "a start would fail: no such host API";
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    unsetenv("ZORV_HOST_API");
    EXPECT_EQ(Zorv_Terminate(), 0);
}
