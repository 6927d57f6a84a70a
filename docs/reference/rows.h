// A kind's port table as the reference shows it, computed once from the
// registry and written both as markdown (units.md) and as the javadoc of
// the Java enums Kind and Port.
#pragma once

#include <string>
#include <vector>

#include "docs/reference/descriptions.h"

struct PortRow {
    const PortText* text;
    std::string id;           // 0x...
    std::string kind;         // input, output, variable, ...
    int parts;
    std::string signal;       // "2 frequency", or "-"
    std::string defaultCell;  // "440 at creation"
    std::string reads;        // what Zorv_GetPort gives after creation
    std::string meaning;
};

struct KindRows {
    const KindText* kind;
    std::string typeId;  // 0x...
    bool delay;          // takes a delay line's length at creation
    std::vector<PortRow> ports;
};

// One item of "Behaviours users meet": a bold title and its text, in markdown.
struct Behaviour {
    std::string title;
    std::string text;
};

// The Java sources of the enums Kind and Port, their javadoc from the rows.
std::string JavaKindSource(const std::vector<KindRows>& kinds, const std::vector<Behaviour>& behaviours);
std::string JavaPortSource(const std::vector<KindRows>& kinds);
