// Status codes and their message texts. The texts are shown to users by the
// Java class library, so every one of them is checked character for character.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "zorv.h"

namespace {

constexpr const char* kOutOfRange = "Warning - Error Code out of range.";

// Every code that has a text of its own. -79 is checked separately: its
// ending (the contact) is free.
const std::map<int32_t, std::string>& KnownTexts() {
    static const std::map<int32_t, std::string> texts = {
        {-100, "Invalid unit type."},
        {-99, "Invalid port type."},
        {-98, "Invalid token."},
        {-97, "Invalid rate."},
        {-96, "Invalid partnum."},
        {-95, "Invalid priority."},
        {-94, "Invalid signal type."},
        {-93, "Attempt to switch signal signed <-> unsigned."},
        {-92, "Attempt to connect incompatible ports."},
        {-91, "Invalid flag."},
        {-90, "Invalid data type."},
        {-89, "Memory allocation failed."},
        {-88, "Too many tokens. Table size exceeded."},
        {-87, "Named thing not found."},
        {-86, "Port not settable."},
        {-85, "Output file i/o error."},
        {-84, "Parameter out of range."},
        {-83, "Host initialization failed."},
        {-82, "Ports not connected."},
        {-81, "Bad connection."},
        {-80, "Host mutex failed."},
        {-78, "Engine double started with different parameters."},
        {-76, "Unit in Circuit. Not independant."},
        {-75, "Control versus Audio rate mismatch."},
        {-74, "Feature not supported by this object."},
        {-73, "Zorv or Pelk not initialized."},
        {-72, "Port index out of range."},
        {-71, "Front To Back FIFO Full."},
        {-70, "Internal F2B FIFO error."},
        {-69, "Internal B2F FIFO error."},
        {-68, "Unit already started. Can't be used in  circuit."},
        {-67, "Internal linked list error."},
        {-66, "ChannelsPerFrame mismatch."},
        {-65, "Synthesis Engine NOT started."},
        {-64, "Circuit cannot have zero subunits."},
        {-63, "Audio stream stopped."},  // the engine's own, beside the table's
        {0, "No error."},
        {100, "Port already connected."},
    };
    return texts;
}

TEST(ErrorText, EveryCodeHasItsExactText) {
    for (const auto& [code, text] : KnownTexts()) {
        const char* actual = Zorv_ErrorCodeToText(code);
        ASSERT_NE(actual, nullptr) << "code " << code;
        EXPECT_EQ(std::string(actual), text) << "code " << code;
    }
}

TEST(ErrorText, TextsKeepTheirOddities) {
    EXPECT_NE(std::string(Zorv_ErrorCodeToText(ZORV_ERR_ALREADY_STARTED)).find("in  circuit."), std::string::npos)
        << "the two blanks before \"circuit.\" are part of the text";
    EXPECT_NE(std::string(Zorv_ErrorCodeToText(ZORV_ERR_NOT_INDEPENDENT)).find("independant"), std::string::npos);
}

TEST(ErrorText, InternalErrorNamesTheProjectToNotify) {
    const std::string text = Zorv_ErrorCodeToText(ZORV_ERR_INTERNAL);
    const std::string prefix = "Internal error #1. Please notify ";
    ASSERT_GT(text.size(), prefix.size() + 1) << text;
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_EQ(text.back(), '.');
    EXPECT_NE(text.find("Zorv"), std::string::npos) << text;
    EXPECT_NE(text, kOutOfRange);
}

// Sweeps well past both ends of the table: every code without a row,
// including the gap at -77, the neighbour -62 of the last code and those of
// 0 and 100, is out of range.
TEST(ErrorText, CodesWithoutARowAreOutOfRange) {
    for (int32_t code = -300; code <= 300; ++code) {
        if (KnownTexts().count(code) != 0 || code == ZORV_ERR_INTERNAL) continue;
        const char* actual = Zorv_ErrorCodeToText(code);
        ASSERT_NE(actual, nullptr) << "code " << code;
        EXPECT_STREQ(actual, kOutOfRange) << "code " << code;
    }
    for (int32_t code : {1, 99, 101, -101, -77, -62, INT32_MIN, INT32_MAX}) {
        EXPECT_STREQ(Zorv_ErrorCodeToText(code), kOutOfRange) << "code " << code;
    }
}

// Copies into a buffer pre-filled with '#' so that every byte the call
// writes, and every byte it must leave alone, can be seen.
struct JavaCase {
    int32_t code;
    int32_t size;
    int32_t expected;  // characters copied
};

void PrintTo(const JavaCase& c, std::ostream* os) {
    *os << "code " << c.code << ", size " << c.size << " -> " << c.expected;
}

class ErrorTextJava : public ::testing::TestWithParam<JavaCase> {};

TEST_P(ErrorTextJava, CopiesAtMostSizeMinusOneCharactersWithoutNul) {
    const JavaCase c = GetParam();
    const std::string text = Zorv_ErrorCodeToText(c.code);
    std::vector<char> buffer(128, '#');
    const int32_t copied = Zorv_ErrorCodeToTextJava(c.code, buffer.data(), c.size);
    EXPECT_EQ(copied, c.expected);
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.expected)), text.substr(0, static_cast<size_t>(c.expected)));
    for (size_t i = static_cast<size_t>(c.expected); i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], '#') << "byte " << i << " was written (size " << c.size << ")";
    }
}

// -93 has 45 characters, -68 48, the out-of-range text 34.
INSTANTIATE_TEST_SUITE_P(Sizes, ErrorTextJava,
                         ::testing::Values(JavaCase{0, 10, 9},         // exactly length + 1: whole text, last byte untouched
                                           JavaCase{0, 100, 9},        // larger buffer: no terminating NUL either
                                           JavaCase{0, 9, 8},          // one short: "No error"
                                           JavaCase{0, 5, 4},          // "No e"
                                           JavaCase{0, 2, 1},          // "N"
                                           JavaCase{0, 1, 0},          // room for nothing
                                           JavaCase{0, 0, 0},          //
                                           JavaCase{0, -1, 0},         // negative size writes nothing
                                           JavaCase{0, INT32_MIN, 0},  //
                                           JavaCase{-93, 46, 45},      // long text, exactly length + 1
                                           JavaCase{-93, 45, 44},      //
                                           JavaCase{-68, 64, 48},      // the double blank survives the copy
                                           JavaCase{12345, 8, 7},      // out-of-range text: "Warning"
                                           JavaCase{12345, 35, 34}));  // out-of-range text, whole

}  // namespace
