/*
 * Forks and re-executes the test binary, filtered to the running test alone. An environment
 * variable holding that test's name tells the child to run the body, while the parent waits and
 * turns the exit status into an expectation.
 */
#include "tests/support/fresh_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zorv_test {
namespace {
constexpr const char* kChildMark = "ZORV_FRESH_TEST";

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
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the atexit handlers and stdio buffers
        // inherited from the parent.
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
