// What the registry cannot say about a kind or a port: its name, the public
// constant that holds its number, and a sentence on what it is for. The
// numbers, port tables, signal types and defaults come from the registry.
#pragma once

#include <cstdint>
#include <span>

struct KindText {
    uint32_t typeId;
    const char* family;    // the section the kind is listed under
    const char* name;
    const char* constant;  // without the ZORV_ prefix (the Java name in Synth)
    const char* computes;  // one sentence
};

struct PortText {
    uint32_t portId;
    const char* name;
    const char* constant;  // without the ZORV_ prefix
    const char* role;      // what the port is, where no kind says more
};

// A port whose meaning in one kind needs more than its role.
struct PortNote {
    uint32_t typeId;
    uint32_t portId;
    const char* note;
};

// In the order of the reference: by family, the plainest kind first.
std::span<const KindText> ReferenceKinds();
std::span<const PortText> ReferencePorts();
std::span<const PortNote> ReferencePortNotes();
