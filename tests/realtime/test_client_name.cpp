// The engine's client on the tests' JACK dummy server goes by the name the
// program gave, "zorv" by default, as jack_lsp lists its ports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/realtime/device_environment.h"
#include "zorv.h"

namespace {
// The ports of the server's clients, one a line; jack_lsp is given 10
// seconds, so a server that hangs fails the test instead of stalling it.
std::string ListedPorts() {
    std::string ports = "\n";  // every name follows a line break
    FILE* listing = popen("timeout 10 jack_lsp 2>/dev/null", "r");
    if (listing == nullptr) return ports;
    char line[512];
    while (std::fgets(line, sizeof line, listing) != nullptr) ports += line;
    pclose(listing);
    return ports;
}

// The ports listed while the engine plays in real time.
std::string PortsWhilePlaying() {
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(Zorv_Start(0, 44100.0), 0) << "the tests' JACK server should be the default device";
    EXPECT_EQ(Zorv_SleepForTicks(8), 0);
    const std::string ports = ListedPorts();
    EXPECT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
    return ports;
}
}  // namespace

TEST(ClientName, TheClientIsNamedZorvUntilTheProgramNamesItAndAgainAfterNull) {
    std::string ports = PortsWhilePlaying();
    EXPECT_NE(ports.find("\nzorv:out_0\n"), std::string::npos) << ports;
    EXPECT_EQ(ports.find("PortAudio"), std::string::npos) << ports;

    ASSERT_EQ(Zorv_SetAudioClientName("client-name-test"), 0);
    ports = PortsWhilePlaying();
    EXPECT_NE(ports.find("\nclient-name-test:out_0\n"), std::string::npos) << ports;
    EXPECT_NE(ports.find("\nclient-name-test:out_1\n"), std::string::npos) << ports;
    EXPECT_EQ(ports.find("\nzorv:"), std::string::npos) << ports;

    ASSERT_EQ(Zorv_SetAudioClientName(nullptr), 0);
    ports = PortsWhilePlaying();
    EXPECT_NE(ports.find("\nzorv:out_0\n"), std::string::npos) << ports;
    EXPECT_EQ(ports.find("client-name-test"), std::string::npos) << ports;
}

// The longest name JACK takes is 63 bytes; refused names leave the last
// accepted one in place.
TEST(ClientName, NamesJackCannotTakeAreRefusedAndTheNameBeforeStays) {
    const std::string longest(63, 'n');
    const struct {
        std::string name;
        int32_t status;
    } cases[] = {{"other", 0},
                 {longest, 0},
                 {"", ZORV_ERR_OUT_OF_RANGE},
                 {std::string(64, 'n'), ZORV_ERR_OUT_OF_RANGE},
                 {"a:b", ZORV_ERR_OUT_OF_RANGE},
                 {":", ZORV_ERR_OUT_OF_RANGE}};
    for (const auto& c : cases) EXPECT_EQ(Zorv_SetAudioClientName(c.name.c_str()), c.status) << '"' << c.name << '"';
    const std::string ports = PortsWhilePlaying();
    EXPECT_NE(ports.find("\n" + longest + ":out_0\n"), std::string::npos) << ports;
    ASSERT_EQ(Zorv_SetAudioClientName(nullptr), 0);
}
