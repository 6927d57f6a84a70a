// The demo renders its piece to a 16-bit stereo WAV file at 44100 Hz; the
// file is well formed, peaks at about -1 dBFS without clipping, ends in
// silence, and is identical from run to run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// The process id keeps test processes that run at the same time from writing to each other's
// files.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "zorv_" + std::to_string(getpid()) + "_" + name;
}

// The command goes through the shell, so quotes in the arguments are resolved there. Error output
// is dropped. If the shell does not exit normally the result is -1, which is none of the exit
// codes expected here.
int RunDemo(const std::string& arguments, const std::string& output = "/dev/null") {
    const std::string command = std::string(ZORV_DEMO_PATH) + " " + arguments + " > " + output + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads little-endian from the highest byte down: 44 AC 00 00 becomes 0xAC44, or 44100. at()
// throws beyond the end instead of reading there.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<size_t>(i));
    return value;
}
}  // namespace

TEST(Demo, WritesAWellFormedStereoWavFile) {
    const std::string path = TempPath("demo.wav");
    ASSERT_EQ(RunDemo("--output " + path), 0);
    const std::vector<uint8_t> wav = ReadFile(path);
    // Fatal, because the header checks below index up to byte 44 without looking at the size
    // again.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own eight bytes, the tag and the size field.
    EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le(wav, 16, 4), 16u);      // PCM format chunk
    EXPECT_EQ(Le(wav, 20, 2), 1u);       // PCM
    EXPECT_EQ(Le(wav, 22, 2), 2u);       // stereo
    EXPECT_EQ(Le(wav, 24, 4), 44100u);   // frames per second
    EXPECT_EQ(Le(wav, 28, 4), 44100u * 4);
    EXPECT_EQ(Le(wav, 32, 2), 4u);       // bytes per frame
    EXPECT_EQ(Le(wav, 34, 2), 16u);      // bits per sample
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    const uint32_t dataBytes = Le(wav, 40, 4);
    EXPECT_EQ(dataBytes, wav.size() - 44);
    EXPECT_EQ(dataBytes % 4, 0u);
    EXPECT_GE(dataBytes / 4, 44100u * 4) << "at least four seconds";

    int32_t peak = 0;
    int32_t tailPeak = 0;
    const size_t tail = wav.size() - 4 * 4410;  // the last 0.1 s
    for (size_t at = 44; at + 1 < wav.size(); at += 2) {
        // The cast to 16 bits restores the sign, and widening before abs lets -32768 become 32768,
        // which 16 bits cannot hold.
        const int32_t sample = std::abs(static_cast<int32_t>(static_cast<int16_t>(Le(wav, at, 2))));
        peak = std::max(peak, sample);
        if (at >= tail) tailPeak = std::max(tailPeak, sample);
    }
    // A peak of 29204 is about -1 dB. The bounds of -1.5 and -0.5 allow roughly 27571 to 30935.
    const double peakDb = 20.0 * std::log10(peak / 32768.0);
    EXPECT_GT(peakDb, -1.5) << "the piece is played at a comfortable level";
    EXPECT_LT(peakDb, -0.5) << "and does not clip";
    EXPECT_EQ(tailPeak, 0) << "its echoes have died away at the end";
    std::remove(path.c_str());
}

TEST(Demo, FramesAreIdenticalFromRunToRun) {
    const std::string first = TempPath("first.wav");
    const std::string second = TempPath("second.wav");
    ASSERT_EQ(RunDemo("--output " + first), 0);
    ASSERT_EQ(RunDemo("--output " + second), 0);
    const std::vector<uint8_t> a = ReadFile(first);
    // Two missing files would both read as empty and compare equal.
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadFile(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(Demo, BadArgumentsGetTheUsageAndANonZeroExit) {
    EXPECT_EQ(RunDemo("--bogus"), 2);
    EXPECT_EQ(RunDemo("--output"), 2);
    // The shell turns the quotes into an empty argument, so this tests an empty path and not a
    // missing one.
    EXPECT_EQ(RunDemo("--output ''"), 2);
    EXPECT_NE(RunDemo("--output /nonexistent-folder/x.wav"), 0);
}

// Real-time playback comes after the report, and says in one line what it
// does: plays, or which audio systems to start when no device opens.
TEST(Demo, PlayEndsWithOneLineOnRealTimeOutput) {
    const std::string wav = TempPath("played.wav");
    const std::string log = TempPath("played.txt");
    ASSERT_EQ(RunDemo("--play --output " + wav, log), 0);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Fatal, since the checks below use the first line and the one before the last.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().rfind("Wrote " + wav + ": 6.00 s of 16-bit stereo", 0), 0u) << lines.front();
    const std::string last = lines.back();
    // Both outcomes pass, so the test does not depend on the machine having an audio device.
    EXPECT_TRUE(last == "No audio device could be opened: start JACK or PulseAudio/PipeWire, or run without --play." ||
                (last == "Playing in real time..." && lines[lines.size() - 2].rfind("Wrote ", 0) == 0))
        << last;
    std::remove(wav.c_str());
    std::remove(log.c_str());
}
