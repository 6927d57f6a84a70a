// Runs the current test in a process of its own: a freshly loaded engine,
// whatever ran before in this process (token generations and the trace line
// counter are never reset while the library is loaded).
//
//   TEST(Tokens, FirstTokenAfterLoad) {
//       ZORV_IN_FRESH_PROCESS();
//       ... body runs only in the fresh child ...
//   }
#pragma once

#include <gtest/gtest.h>

namespace zorv_test {
// True in the child that must run the body; false in the parent, which has
// run the child and recorded its verdict.
bool RunInFreshProcess();
}  // namespace zorv_test

#define ZORV_IN_FRESH_PROCESS()                    \
    do {                                           \
        if (!::zorv_test::RunInFreshProcess()) return; \
    } while (0)
