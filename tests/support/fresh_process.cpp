/*
 * Reruns the current test in a child process and turns the child's exit status into the parent's
 * result. The same function runs on both sides: the parent forks and waits, while the child starts
 * the program again with a filter for this one test and finds its name in the environment.
 */
#include "tests/support/fresh_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zorv_test {
namespace {
constexpr const char* kChildMark = "ZORV_FRESH_TEST";

// Needs a running test, since gtest has no current test info outside one.
std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}
}  // namespace

bool RunInFreshProcess() {
    const std::string name = CurrentTestName();
    const char* mark = std::getenv(kChildMark);
    if (mark != nullptr && name == mark) return true;

    const std::string filter = "--gtest_filter=" + name;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(kChildMark, name.c_str(), 1);
        // A cross build's tests run under an emulator (ZORV_TEST_EMULATOR),
        // which must run the child too; it shows the program as its own
        // /proc/self/exe.
        const char* emulator = std::getenv("ZORV_TEST_EMULATOR");
        if (emulator != nullptr && emulator[0] != '\0') {
            char self[4096];
            // readlink adds no terminator, so one byte is kept back for it.
            const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
            if (length > 0) {
                self[length] = '\0';
                execlp(emulator, emulator, self, filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
            }
            // Reached when exec fails; _exit skips the exit handlers and stream buffers copied
            // from the parent, and 127 fails its check.
            _exit(127);
        }
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_GT(pid, 0) << "fork failed";
    if (pid <= 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in its own process (status " << status << ")";
    return false;
}
}  // namespace zorv_test
