// Writes the unit reference (docs/units.md) from the engine's own registry:
// every kind's type id and port table as the engine holds them, the values
// Zorv_GetPort gives right after creation, the signal-type conversions as
// the engine computes them, and figures of known behaviours measured on the
// engine, and each kind's computes on every dispatch path with what the
// batch planner may do with its units; with two more arguments also the
// Java enums Kind and Port, whose javadoc carries the port tables.
// Usage: zorv_unitref OUTPUT.md [Kind.java Port.java]
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "docs/reference/descriptions.h"
#include "docs/reference/lanes.h"
#include "docs/reference/measure.h"
#include "docs/reference/rows.h"
#include "ugens/catalog.h"
#include "units/unit.h"
#include "zorv.h"

namespace {

// The frame rate the engine is started at. The prose and the measuring functions also count on
// 44100, so changing it here alone would make the text disagree with the figures.
constexpr double kRate = 44100.0;

// The result holds at most 1023 characters and anything beyond is cut without notice. Longer
// passages are therefore appended to the output directly or passed on as plain strings. The
// arguments must match the format, as with printf.
std::string Format(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The link target of a heading: its text in lower case.
std::string Anchor(const char* heading) {
    std::string anchor = heading;
    // The cast keeps the argument within what tolower accepts when char is signed. For example,
    // "WaveSine" becomes "wavesine".
    for (char& c : anchor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return anchor;
}

// Shortest form that still tells the value: 6 significant digits.
std::string Number(double value) { return Format("%.6g", value); }

// The pointer leads into the entries of ReferencePorts(), and rows keep it, so those entries must
// outlive the rows. Null means the descriptions have no text for the port.
const PortText* PortTextOf(uint32_t portId) {
    for (const PortText& text : ReferencePorts()) {
        if (text.portId == portId) return &text;
    }
    return nullptr;
}

// A note written for this very kind and port wins over the port's general role, which serves every
// kind that has no note of its own.
const char* NoteOf(uint32_t typeId, uint32_t portId) {
    for (const PortNote& note : ReferencePortNotes()) {
        if (note.typeId == typeId && note.portId == portId) return note.note;
    }
    const PortText* text = PortTextOf(portId);
    return text != nullptr ? text->role : "";
}

// Null when the registry has no such type id; main reports that as a mismatch instead of writing a
// section for the kind.
const ZorvUnitClass* ClassOf(uint32_t typeId) {
    for (const ZorvUnitClass* cls : ZorvCatalogClasses()) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}

const char* KindName(uint8_t kind) {
    switch (kind) {
        case ZV_PORT_INPUT:
            return "input";
        case ZV_PORT_OUTPUT:
            return "output";
        case ZV_PORT_VARIABLE:
            return "variable";
        case ZV_PORT_QUEUE:
            return "data queue";
        case ZV_PORT_TABLE:
            return "table";
        case ZV_PORT_BUS_INPUT:
            return "bus input";
        case ZV_PORT_BUS_OUTPUT:
            return "bus output";
        default:
            return "?";
    }
}

// Decides whether ReadCell asks the engine for a value; queues, tables and buses show "-" instead.
bool HasValue(uint8_t kind) { return kind == ZV_PORT_INPUT || kind == ZV_PORT_OUTPUT || kind == ZV_PORT_VARIABLE; }
// Outputs are left out because nothing set on them is converted. SignalCell still shows their
// type, so it tests for them separately.
bool HasSignalType(uint8_t kind) { return kind == ZV_PORT_INPUT || kind == ZV_PORT_VARIABLE || kind == ZV_PORT_QUEUE; }

// One row of the signal-type table. Its wording is written by hand, while the converted example
// beside it is computed by the engine when the reference is written.
struct SignalText {
    const char* name;
    const char* constant;
    const char* setValue;  // what a value set on the port means
    const char* stored;    // what the engine stores, and so what Zorv_GetPort reads
    float example;         // converted in the table at 44100 frames a second
};

// Indexed by the signal type's number, so the order must follow the ZV_SIGNAL_ values. At 44100
// frames a second the ramp time of 1 s becomes 1/44100, about 2.26757e-05, and 1800 Hz becomes 2
// sin(pi 1800 / 44100), about 0.2558.
const SignalText kSignals[] = {
    {"signed", "SIGNAL_SIGNED", "a level -1..+1", "the value clipped to -1..+1 (below -1, or not a number: -1)", 1.5f},
    {"unsigned", "SIGNAL_UNSIGNED", "a level 0..2", "the value clipped to 0..2 (below 0, or not a number: 0)", 2.5f},
    {"frequency", "SIGNAL_FREQUENCY", "a frequency in Hz", "the value as set", 440.0f},
    {"sample rate", "SIGNAL_SAMPLE_RATE", "frames a second", "the value as set", 22050.0f},
    {"half-life", "SIGNAL_HALF_LIFE", "a half-life in seconds",
     "the per-frame coefficient c = 1 - 0.5^(1/(t r)), or 1 when t < 2/r", 0.5f},
    {"ramp time", "SIGNAL_RAMP_TIME", "a duration in seconds", "the per-frame increment 1/(t r), or 1 when t < 2/r",
     1.0f},
    {"filter frequency", "SIGNAL_FILTER_FREQUENCY", "a frequency in Hz",
     "the coefficient F = 2 sin(pi f / r), pi rounded to single precision", 1800.0f},
    {"raw", "SIGNAL_RAW", "any value", "the value as set", 0.25f},
};

std::string SignalCell(uint8_t kind, uint8_t type) {
    if (!HasSignalType(kind) && kind != ZV_PORT_OUTPUT) return "-";
    // A type beyond the table is shown as its bare number, which also keeps the index below in
    // range.
    if (type >= std::size(kSignals)) return Format("%u", type);
    return Format("%u %s", type, kSignals[type].name);
}

std::string DefaultCell(const ZorvPortDesc& port) {
    if (port.zvp_Kind == ZV_PORT_QUEUE) {
        // A queue port keeps its channel count in the default field as a float. Adding 0.1 before
        // truncating keeps a value just under a whole number from losing one: 1.9999 gives 2.0999
        // and so 2, and an exact 2 still gives 2.
        const int channels = static_cast<int>(port.zvp_Default + 0.1f);
        return Format("%d channel%s a frame", channels, channels == 1 ? "" : "s");
    }
    if (port.zvp_ApplyWhen == ZV_APPLY_NEVER) return "none";
    std::string when;
    if (port.zvp_ApplyWhen & ZV_APPLY_AT_CREATE) when = "at creation";
    // The two flags can be set together. A default of 0.5 with both reads "0.5 at creation and
    // every start", and with this one alone "0.5 at every start".
    if (port.zvp_ApplyWhen & ZV_APPLY_AT_START) when += when.empty() ? "at every start" : " and every start";
    return Number(port.zvp_Default) + " " + when;
}

// What Zorv_GetPort gives on a fresh unit of the kind, every part alike or
// listed part by part.
std::string ReadCell(int32_t unit, const ZorvPortDesc& port) {
    if (!HasValue(port.zvp_Kind)) return "-";
    std::string cell;
    bool alike = true;
    // The comparison is exact, on the full values and not on the six digits shown, so parts that
    // differ only further down are still listed one by one. A port of one part skips the loop and
    // prints its single value.
    const double first = Zorv_GetPort(unit, static_cast<int32_t>(port.zvp_Id), 0);
    for (int part = 1; part < port.zvp_NumParts; ++part) {
        alike = alike && Zorv_GetPort(unit, static_cast<int32_t>(port.zvp_Id), part) == first;
    }
    if (alike) return Number(first);
    for (int part = 0; part < port.zvp_NumParts; ++part) {
        if (part > 0) cell += ", ";
        cell += Number(Zorv_GetPort(unit, static_cast<int32_t>(port.zvp_Id), part));
    }
    return cell;
}

void WriteIntroduction(std::string& out) {
    out += "# Unit reference\n\n";
    // The number of kinds in this sentence is literal text, not taken from the registry, so it has
    // to be edited when a kind is added or removed.
    out +=
        "The 56 unit kinds of the engine, their ports, the units a value set on a port is in, and what\n"
        "`Zorv_GetPort` reads back. This file is written by the tool `zorv_unitref` from the engine's own\n"
        "registry (`cmake --build build --target units_reference`); a test fails when it differs from\n"
        "what the tool writes, so edit the tool (docs/reference/), not this file.\n\n";
    out +=
        "Constants: every kind and port number has a constant in `zorv.h` (`ZORV_UNIT_...`,\n"
        "`ZORV_PORT_...`) and in the Java class `Synth` (the same name without `ZORV_`). Figures below\n"
        "are for 44100 frames a second; r stands for the frame rate.\n\n";
    out += "## Reading a port table\n\n";
    out +=
        "- **Kind.** *input*: 8 values a block, either the value last set (repeated) or, while connected,\n"
        "  the connected output's block; a set value waits until the input is disconnected\n"
        "  (`Zorv_SetPort` then returns 100). *output*: computed by the unit, connect it to inputs.\n"
        "  *variable*: one value read once a block, settable but not connectable; `Phase` and\n"
        "  `CurrentValue` are the unit's own state, written back every block. *data queue*: takes\n"
        "  samples or envelopes through `Zorv_QueueData`\n"
        "  (`Zorv_GetPortFrames` counts the frames it has stepped through). *table*: takes a table through\n"
        "  `Zorv_UseTable`. *bus input* / *bus output*: connected with `Zorv_ConnectUnits`; any number\n"
        "  of bus outputs add into one bus input.\n"
        "- **Parts.** A port of several parts is addressed by part index 0..parts-1; in stereo ports\n"
        "  part 0 is left and part 1 right. `Zorv_GetNumParts` returns the number.\n"
        "- **Signal type.** How a value set on the port is converted before it is stored (next\n"
        "  section). The conversion applies to values set and to defaults, never to a connected\n"
        "  signal: an input fed by another unit takes that unit's values as they are. A part's type\n"
        "  can be changed within its family with `Zorv_SetPortSignalType`. On an output the type only\n"
        "  says what kind of signal it carries: nothing is converted, and its type cannot be changed.\n"
        "- **Default.** Stored (after conversion) at creation or at every start; *none* means the\n"
        "  port starts at 0 and is never reset. A data-queue port shows the channels a queued frame\n"
        "  must have instead.\n"
        "- **Reads after creation.** What `Zorv_GetPort` returns right after `Zorv_CreateUnit` on an\n"
        "  engine started at 44100 frames a second: the converted default. Numbers are shown to six\n"
        "  digits; 0.999969, the default of every `Amplitude`, is 32767/32768.\n"
        "- **What `Zorv_GetPort` returns.** For an input: the stored, converted value, or while\n"
        "  connected the source's latest frame. For an output: the first frame of the block computed\n"
        "  last. For a variable: its stored value, which for `Phase` and `CurrentValue` is the unit's\n"
        "  current state. Errors come back as the error code minus 1000000.\n\n";
}

void WriteSignalTypes(std::string& out) {
    out += "## Signal types\n\n";
    out += "| Type | Constant | A set value is | Stored, and read back by `Zorv_GetPort`, as | Family | Example |\n";
    out += "|---|---|---|---|---|---|\n";
    // The loop counter is both the index into kSignals and the type number handed to the engine,
    // which is why the two orders have to agree.
    for (uint32_t type = 0; type < std::size(kSignals); ++type) {
        const SignalText& s = kSignals[type];
        float converted = 0.0f;
        // The engine does the conversion at its current rate, so it must already be started. A
        // signed example of 1.5 comes back as 1, and an unsigned 2.5 as 2.
        ZVU_ConvertSignal(type, s.example, &converted);
        // The family limits which types a part can be changed to. Unsigned, sample rate, half-life
        // and ramp time make up the other one.
        const bool isSigned = type == ZV_SIGNAL_SIGNED || type == ZV_SIGNAL_FREQUENCY ||
                              type == ZV_SIGNAL_FILTER_FREQUENCY || type == ZV_SIGNAL_RAW;
        out += Format("| %u | `ZORV_%s` | %s | %s | %s | %s reads %s |\n", type, s.constant, s.setValue, s.stored,
                      isSigned ? "signed" : "unsigned", Number(s.example).c_str(), Number(converted).c_str());
    }
    float f = 0.0f;
    float c = 0.0f;
    // The two figures quoted in the prose below come from the same conversion as the table, so
    // they cannot disagree with it. The inverse formulas there undo it: F = 0.2558 gives 44100 /
    // pi * asin(0.1279), about 1800 Hz.
    ZVU_ConvertSignal(ZV_SIGNAL_FILTER_FREQUENCY, 1800.0f, &f);
    ZVU_ConvertSignal(ZV_SIGNAL_HALF_LIFE, 0.5f, &c);
    out += "\nSo a `FilterStateVariable` frequency set as 1800 Hz reads back as " + Number(f) +
           ", and a lag's half-life of 0.5 s as " + Number(c) +
           ". To turn them back: f = r / pi * asin(F / 2) Hz; t = -1 / (r * log2(1 - c)) s; a ramp increment R is "
           "1 / (R r) s. The conversion uses the frame rate current when the value is applied: a unit created "
           "before the engine's first start converts its defaults at rate 0, which makes a filter frequency 0 and "
           "a half-life or ramp time 1 (no lag) until the port is set again.\n\n";
}

void WriteIndex(std::string& out) {
    out += "## Kinds\n\n";
    const char* family = "";
    for (const KindText& kind : ReferenceKinds()) {
        // A new heading starts whenever the family differs from the previous kind's, compared by
        // text and not by pointer. Kinds of one family must therefore stand together in
        // ReferenceKinds(), or its heading would appear twice.
        if (std::string(family) != kind.family) {
            family = kind.family;
            out += Format("\n**%s**\n\n| Kind | Type id | What it computes |\n|---|---|---|\n", family);
        }
        // The link works because WriteKind heads each section with the same name, whose anchor is
        // its lower-case form.
        out +=
            Format("| [%s](#%s) | 0x%08x | %s |\n", kind.name, Anchor(kind.name).c_str(), kind.typeId, kind.computes);
    }
    out += "\n";
}

// The rows of a kind's port table; false in *named when the registry holds a
// port the descriptions do not name.
KindRows RowsOf(const KindText& kind, const ZorvUnitClass& cls, bool* named) {
    // A class with an init function is taken to be a delay kind. That flag chooses the creation
    // argument below and adds the delay-line paragraph in WriteKind.
    KindRows rows{&kind, Format("0x%08x", cls.zvc_TypeId), cls.zvc_Init != nullptr, {}};
    // A delay line needs at least one frame, so delay kinds get the shortest that works and the
    // others get 0. The unit exists only to be read: nothing is set and no block is computed
    // before ReadCell, so the values are those right after creation.
    const int32_t unit = Zorv_CreateUnit(static_cast<int32_t>(cls.zvc_TypeId), 0, rows.delay ? 1 : 0);
    for (int p = 0; p < cls.zvc_NumPorts; ++p) {
        const ZorvPortDesc& port = cls.zvc_Ports[p];
        const PortText* text = PortTextOf(port.zvp_Id);
        if (text == nullptr) {
            std::fprintf(stderr, "zorv_unitref: port 0x%08x of %s has no name\n", port.zvp_Id, kind.name);
            *named = false;
            // The port is skipped but the loop goes on, so one run reports every unnamed port of
            // the kind. The cleared flag makes main fail at the end.
            continue;
        }
        // Every cell is turned into text here, while the unit still exists. WriteKind and the Java
        // sources then work from the same rows without asking the engine again.
        rows.ports.push_back(PortRow{text, Format("0x%08x", port.zvp_Id), KindName(port.zvp_Kind), port.zvp_NumParts,
                                     SignalCell(port.zvp_Kind, port.zvp_SignalType), DefaultCell(port),
                                     ReadCell(unit, port), NoteOf(cls.zvc_TypeId, port.zvp_Id)});
    }
    // Without this the unit would still be alive when main stops the engine and checks for
    // allocations left live.
    Zorv_Delete(unit);
    return rows;
}

void WriteKind(std::string& out, const KindRows& rows) {
    const KindText& kind = *rows.kind;
    out += Format("### %s\n\n", kind.name);
    // The kind's description passes through Format, so together with the id and the constants it
    // has to stay under 1024 characters.
    out += Format("Type id %s: `ZORV_%s` (Java `Synth.%s`). %s\n\n", rows.typeId.c_str(), kind.constant,
                  kind.constant, kind.computes);
    if (rows.delay) {
        out +=
            "The third argument of `Zorv_CreateUnit` is the length of the delay line in frames (1 or more; "
            "0 or less fails with -84).\n\n";
    }
    out += "| Port | Id | Kind | Parts | Signal type | Default | Reads after creation | Meaning |\n";
    out += "|---|---|---|---|---|---|---|---|\n";
    for (const PortRow& row : rows.ports) {
        // The whole row shares one Format buffer, which bounds the length of a port's meaning. The
        // strings belong to the row, so their c_str() pointers stay valid during the call.
        out += Format("| `%s` | %s | %s | %d | %s | %s | %s | %s |\n", row.text->name, row.id.c_str(), row.kind.c_str(),
                      row.parts, row.signal.c_str(), row.defaultCell.c_str(), row.reads.c_str(), row.meaning.c_str());
    }
    out += "\n";
}

// Splits a markdown item "- **Title.** text" into its title and its text.
Behaviour Item(const std::string& line) {
    // The line must hold a bold title followed by a space. For "- **A.** b" the opening stars are
    // at 2 and the closing ones at 6, so the title is the two characters from 4, "A.", and the
    // text starts at 9 with "b".
    const size_t open = line.find("**");
    const size_t close = line.find("** ", open + 2);
    std::string text = line.substr(close + 3);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return Behaviour{line.substr(open + 2, close - open - 2), text};
}

void WriteBehaviours(std::string& out, const std::vector<Behaviour>& items) {
    out += "## Behaviours users meet\n\n";
    out +=
        "What the formulas do, as intended; each figure was measured on the engine when this file was "
        "written.\n\n";
    // Puts back the bold marks and the line end that Item removed. Title and text are kept apart
    // because the Java source is built from the same items.
    for (const Behaviour& item : items) out += "- **" + item.title + "** " + item.text + "\n";
}

// The behaviours users meet, with figures measured on the engine.
std::vector<Behaviour> Behaviours() {
    std::vector<Behaviour> items;
    double reader = 0.0;
    double last = 0.0;
    // Both values are printed side by side in the item below, so the reader can compare what the
    // running unit sees with what the stopped one last gave.
    MeasureHeldOutput(&reader, &last);
    // The strings made by Number are temporaries that live until the whole statement ends, so
    // their pointers are still valid while Format reads them.
    items.push_back(Item(Format(
        "- **A stopped unit holds its last output.** Stopping a unit stops its computation, not its "
        "outputs: a unit still running that reads it sees a constant (a `WaveSine` stopped mid-period "
        "left its reader at %s, its own last output %s, a second later). To end in silence, stop the "
        "unit where its output is 0, fade it with an envelope first, or stop the reader too.\n",
        Number(reader).c_str(), Number(last).c_str())));
    // Given to Item without Format: there are no figures to insert, and the buffer's limit does
    // not apply to a passage this long.
    items.push_back(Item("- **Filters do not guard their coefficients.** `FilterBiquad` computes 2 * (A0 x[n] + ... - B2 y[n-2]) "
        "with each coefficient clipped to -1..+1 when set, so set half the textbook values; it is stable while "
        "|B2| < 0.5 and |B1| < 0.5 + B2 (set values). `FilterTwoPole` (y = A0 x - B1 y1 - B2 y2) is stable "
        "while |B2| < 1 and |B1| < 1 + B2; `FilterOnePole` and `FilterOnePoleOneZero` while |B1| < 1. "
        "Outside these ranges the output grows until it overflows. A filter or lag whose state becomes "
        "infinite or not a number resets that state to 0 after the block, so it recovers as soon as its "
        "settings are stable again. A `FilterBiquad` or `FilterStateVariable` reset under unstable settings "
        "(poles outside the unit circle: for the biquad |2 B2| > 1 or |2 B1| > 1 + 2 B2; for the "
        "state-variable filter, in any frame of the block, F D outside 0..2 or F^2 + 2 F D above 4) stays "
        "silent, every output 0 and its state at rest, until its settings are stable, and runs from rest "
        "from that block on: no bursts of full scale while it is left unstable.\n"));
    items.push_back(Item(
        "- **One voice's fault stays its own.** `LineOut` and `BusWriter` add a frame that is not finite "
        "(infinite or not a number) as 0, so a voice gone wrong is silent instead of silencing every voice "
        "on the same mix or bus. A `PlayerEnvelope` whose progress or level stops being finite (a `Rate` or "
        "a value that is not a number) goes back to rest after the block: level, start and target 0, "
        "progress 0 within its segment, which goes on once the rate is a number again; a segment whose "
        "duration is not a number is a jump.\n"));
    items.push_back(Item(
        "- **Values that are not a number carry no sign or payload.** Which not-a-number a unit outputs "
        "(its sign bit and payload) is not part of the output: it may differ between dispatch paths and "
        "builds, and `Zorv_GetPort` may return either sign. Every other value, zeros' signs included, is "
        "the same on every path and build. In 16 bits every such frame is 0.\n"));
    items.push_back(Item(
        "- **Subnormal values are zero.** Ticks compute with values below the smallest normal float "
        "(about 1.2e-38) flushed to zero, and every value entering the engine is flushed by the same rule, "
        "keeping its sign: a value set on a port (1e-40 reads back as 0, -1e-40 as -0), an envelope's value "
        "or duration, a table's value, a frame given to `Zorv_RenderTicksFloat`, and the result of a "
        "signal type's conversion (a ramp time of 1e35 s is an increment of 0).\n"));
    // The measured frequencies can be checked against the bound in the text. At damping 1, F^2 +
    // 2F = 4 gives F = 1.236, and 44100 / pi * asin(0.618) is about 9350 Hz.
    items.push_back(Item(Format(
        "- **The state-variable filter has a stable range, and Q of at least 1 from a set value.** "
        "After an impulse it rings on instead of decaying from about %s Hz at damping 1, %s Hz at "
        "0.5 and %s Hz at 0.2 (with F the stored frequency coefficient and D the damping, it is stable while "
        "F D < 2 and F^2 + 2 F D < 4). `Damping` is 1/Q and a set value is clipped to -1..+1, so a set value "
        "cannot give Q < 1 (a connected signal can).\n",
        Number(MeasureUnstableFrequency(1.0)).c_str(), Number(MeasureUnstableFrequency(0.5)).c_str(),
        Number(MeasureUnstableFrequency(0.2)).c_str())));
    // The six measurements must stay in the order of the six figures in the text: three for the
    // square, then the pulse at 2 and 5 kHz with width 0, and last at 2 kHz with width 0.5.
    items.push_back(Item(Format(
        "- **Band-limited square and pulse peak above full scale at high frequencies.** Peak of a "
        "full-scale `WaveBandSquare`: %.3f at 440 Hz, %.3f at 2 kHz, %.3f at 5 kHz. `WaveBandPulse` "
        "peaks higher: %.3f at 2 kHz and %.3f at 5 kHz with Width 0, %.3f at 2 kHz with Width 0.5. "
        "Leave headroom (Amplitude 0.75 or less) when they play high notes into `LineOut`.\n",
        MeasurePeak(ZORV_UNIT_WAVE_BAND_SQUARE, 440.0, 0.0), MeasurePeak(ZORV_UNIT_WAVE_BAND_SQUARE, 2000.0, 0.0),
        MeasurePeak(ZORV_UNIT_WAVE_BAND_SQUARE, 5000.0, 0.0), MeasurePeak(ZORV_UNIT_WAVE_BAND_PULSE, 2000.0, 0.0),
        MeasurePeak(ZORV_UNIT_WAVE_BAND_PULSE, 5000.0, 0.0), MeasurePeak(ZORV_UNIT_WAVE_BAND_PULSE, 2000.0, 0.5))));
    // 44100 / 512 is 86.13 Hz. The 43 Hz named in the text is half of that, hence half of each
    // waveform; it is written out by hand and fits only this rate.
    items.push_back(Item(Format(
        "- **Band-limited kinds blend toward the plain waveform at low frequencies.** Below r / 512 "
        "(%.2f Hz) the band-limited sawtooth, and everything built on it, is mixed from the 128-harmonic "
        "table and the exact sawtooth in proportion to the frequency: at 43 Hz half of each, at 0 Hz the "
        "exact waveform.\n",
        kRate / 512.0)));
    // Kept in variables because the 10 s result is used twice: as a figure of its own and, divided
    // by 10, as the shortfall per second of half-life.
    const double shortfallTenth = MeasureLagShortfall(0.1);
    const double shortfallOne = MeasureLagShortfall(1.0);
    const double shortfallTen = MeasureLagShortfall(10.0);
    items.push_back(Item(Format(
        "- **Slow exponential lags stop short of their target.** `LagExponential` keeps its value in "
        "single precision between blocks; once a block's progress rounds away, it stays put. Toward 1 it "
        "came to rest %.3g below at a half-life of 0.1 s, %.3g at 1 s and %.3g at 10 s: about %.2g of "
        "the target per second of half-life. Set `CurrentValue` to the target to finish exactly.\n",
        shortfallTenth, shortfallOne, shortfallTen, shortfallTen / 10.0)));
    // A ratio of 1 would mean the segment lasted exactly its set duration; the three lengths show
    // how the difference changes with time.
    items.push_back(Item(Format(
        "- **Very long envelope segments drift.** `PlayerEnvelope` steps through a segment in single "
        "precision; a segment from 0 to 1 lasted %.4f times its duration at 10 s, %.4f at 60 s and %.4f "
        "at 300 s. Split segments longer than a minute into shorter ones where their timing matters.\n",
        MeasureSegmentRatio(10.0), MeasureSegmentRatio(60.0), MeasureSegmentRatio(300.0))));
    items.push_back(Item("- **A queued envelope starts at a block boundary,** and a player whose data ends with auto-stop is "
        "stopped at the end of the tick in which it ran out.\n"));
    return items;
}

bool WriteFile(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "w");
    // The result of fclose counts too, since buffered text may reach the disk only then and a full
    // disk would show up there. The tests run in order, so a file that did not open is neither
    // written nor closed.
    if (file == nullptr || std::fputs(text.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "zorv_unitref: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The two Java files come as a pair: one output path or three, nothing between. Wrong usage
    // returns 2, and every later failure returns 1.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: zorv_unitref OUTPUT.md [Kind.java Port.java]\n");
        return 2;
    }
    // Has to come before any writing, because conversions, port reads and measurements all ask the
    // running engine. Non-real-time mode is what the measuring functions expect.
    if (Zorv_StartEngine(ZORV_START_NON_REAL_TIME, kRate) != 0) {
        std::fprintf(stderr, "zorv_unitref: the engine did not start\n");
        return 1;
    }
    std::string out;
    WriteIntroduction(out);
    WriteSignalTypes(out);
    WriteIndex(out);
    // Equal counts catch a registered kind that has no description; the loop below catches a
    // description whose kind is not registered. Failures only clear the flag, so a single run
    // reports as many mismatches as it can.
    bool complete = ReferenceKinds().size() == ZorvCatalogClasses().size();
    std::vector<KindRows> kinds;
    for (const KindText& kind : ReferenceKinds()) {
        const ZorvUnitClass* cls = ClassOf(kind.typeId);
        if (cls == nullptr) {
            std::fprintf(stderr, "zorv_unitref: %s (0x%08x) is not registered\n", kind.name, kind.typeId);
            complete = false;
            continue;
        }
        // The row keeps a pointer to this description, so the entries of ReferenceKinds() must
        // live until the Java sources have been built.
        kinds.push_back(RowsOf(kind, *cls, &complete));
    }
    const char* family = "";
    for (const KindRows& rows : kinds) {
        if (std::string(family) != rows.kind->family) {
            family = rows.kind->family;
            out += Format("## %s\n\n", family);
        }
        WriteKind(out, rows);
    }
    // WriteLanes stands first so that it runs even when something was already found missing; the
    // other way round, && would skip the section and its messages.
    complete = WriteLanes(out) && complete;
    // Runs after WriteLanes has put the chosen path back, and before the engine stops, since the
    // figures are measured on it. The result is kept for both the markdown and the Java source.
    const std::vector<Behaviour> behaviours = Behaviours();
    WriteBehaviours(out, behaviours);
    // A result other than 0 means something was still allocated at the stop, such as a unit that
    // was created here and not deleted.
    const int32_t leaked = Zorv_StopEngine();
    // Returns before any file is opened, so a mismatch or a leak leaves the existing reference as
    // it was. When both occur, the message names the mismatch.
    if (!complete || leaked != 0) {
        std::fprintf(stderr, "zorv_unitref: %s\n",
                     complete ? "allocations left live" : "the registry and the descriptions differ");
        return 1;
    }
    bool written = WriteFile(argv[1], out);
    if (argc == 4) {
        // The call comes before the flag so that each file is attempted even if an earlier one
        // failed, while one failure is enough for exit code 1.
        written = WriteFile(argv[2], JavaKindSource(kinds, behaviours)) && written;
        written = WriteFile(argv[3], JavaPortSource(kinds)) && written;
    }
    return written ? 0 : 1;
}
