// Status codes and their texts. The texts are part of the contract with the
// Java class library, which shows them to users: they stay exactly as they
// are, the double blank of -68 and the spelling of -76 included.
// Front: any caller's thread; the texts are constant.
#include <cstring>

#include "zorv.h"

namespace {
struct ZorvMessage {
    int32_t code;
    const char* text;
};

// Looked up by code, not by position, so gaps are harmless: -77 has no entry and gets the
// out-of-range text. Codes must stay unique, as the first match wins.
constexpr ZorvMessage kMessages[] = {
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
    {-79, "Internal error #1. Please notify the Zorv project maintainers."},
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
    {-63, "Audio stream stopped."},
    {0, "No error."},
    {100, "Port already connected."},
};

constexpr const char* kOutOfRange = "Warning - Error Code out of range.";
}  // namespace

// Scans the table from the top and falls back to a fixed text, so the result is never null. It
// points to constant storage, which the caller must not free or change.
extern "C" const char* Zorv_ErrorCodeToText(int32_t code) {
    for (const ZorvMessage& message : kMessages) {
        if (message.code == code) return message.text;
    }
    return kOutOfRange;
}

// Copies the text without a terminating zero and returns the number of bytes copied, which alone
// tells the caller where the text ends.
extern "C" int32_t Zorv_ErrorCodeToTextJava(int32_t code, char* buffer, int32_t size) {
    const char* text = Zorv_ErrorCodeToText(code);
    int64_t n = static_cast<int64_t>(std::strlen(text));
    // One byte of the size is always left unused. "No error." has 9 characters: size 10 copies all
    // 9, size 5 copies the 4 of "No e". The 64-bit arithmetic keeps size - 1 from overflowing at
    // the lowest int32_t.
    if (n + 1 > size) n = static_cast<int64_t>(size) - 1;
    // A size of 1, zero or less leaves n below 1, so nothing is written and the result is 0, as
    // for a null buffer.
    if (n < 1 || buffer == nullptr) return 0;
    std::memcpy(buffer, text, static_cast<size_t>(n));
    return static_cast<int32_t>(n);
}
