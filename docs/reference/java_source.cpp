// The Java enums Kind and Port of the layer com.quillorn.pelk.engine, with
// the reference's tables as their javadoc: what each kind computes and its
// ports, and for each port the kinds that have it, its signal type, default
// and meaning there.
#include <span>
#include <string>
#include <vector>

#include "docs/reference/rows.h"

namespace {

// Text as HTML: the reference's < and > (Select > 0) and &, and its
// markdown `code` and **bold**.
std::string Html(const std::string& text) {
    std::string out;
    // Backticks carry no direction, so this flag decides whether the next one opens or closes a
    // code span.
    bool code = false;
    // One pass over the input, so the ampersands of the entities written here are not escaped
    // again. Text must go through once, and before tags are put around it: a second pass would
    // show the entities and the tags as plain text.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '@') {
            // Javadoc takes an at sign at the start of a line as a block tag, and wrapping can put
            // any word there.
            out += "&#64;";
        } else if (c == '`') {
            out += code ? "</code>" : "<code>";
            code = !code;
        } else {
            out += c;
        }
    }
    return out;
}

// The Java name of a constant of Synth: UNIT_WAVE_SINE is WAVE_SINE, PORT_OUTPUT is OUTPUT.
std::string JavaName(const char* constant) {
    const std::string name = constant;
    // Cuts through the first underscore and keeps later ones. A name without an underscore stays
    // whole, because npos + 1 wraps to 0.
    return name.substr(name.find('_') + 1);
}

// Words wrapped into javadoc lines of at most 110 columns, after an indent of "     * ".
void Paragraph(std::string& out, const std::string& text) {
    const std::string lead = "     * ";
    std::string line = lead;
    size_t start = 0;
    // Greedy filling: words are split at spaces and a finished line is written when the next word
    // would not fit. Line breaks may therefore fall inside a tag or an inline javadoc tag that
    // contains a space.
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the joining space: a line of 100 columns still takes a word of 9 and breaks
        // before one of 10. The first test lets a word too long for any line stand alone, where
        // otherwise an empty line would come out before it. Sizes are bytes, so text with
        // multibyte characters wraps earlier.
        if (line.size() > lead.size() && line.size() + 1 + word.size() > 110) {
            out += line + "\n";
            line = lead;
        }
        if (line.size() > lead.size()) line += " ";
        line += word;
        // After the last word this goes past the end of the text, which ends the loop.
        start = end + 1;
    }
    // Writes the last, unfinished line. Empty text leaves just the lead and adds nothing.
    if (line.size() > lead.size()) out += line + "\n";
}

// Appends the javadoc of one enum constant; the caller must append the constant itself straight
// after, or the comment would belong to something else.
void KindConstant(std::string& out, const KindRows& rows) {
    const KindText& kind = *rows.kind;
    out += "    /**\n";
    Paragraph(out, Html(std::string(kind.computes)));
    out += "     *\n";
    std::string intro = "<p>" + std::string(kind.name) + ", type id " + rows.typeId + ".";
    if (rows.delay) intro += " Its creation argument is the length of the delay line in frames, 1 or more.";
    Paragraph(out, intro);
    out += "     *\n";
    out += "     * <table class=\"striped\">\n";
    out += "     * <caption>The ports of " + std::string(kind.name) + "</caption>\n";
    out += "     * <thead><tr><th scope=\"col\">Port</th><th scope=\"col\">Kind</th><th scope=\"col\">Parts</th>"
           "<th scope=\"col\">Signal type</th>\n";
    out += "     * <th scope=\"col\">Default</th><th scope=\"col\">Reads after creation</th>"
           "<th scope=\"col\">Meaning</th></tr></thead>\n";
    out += "     * <tbody>\n";
    // Rows are appended directly and not through Paragraph, so they may be longer than 110
    // columns. The link needs a Port constant of the same short name, which JavaPortSource makes
    // with the same JavaName.
    for (const PortRow& row : rows.ports) {
        out += "     * <tr><th scope=\"row\">{@link Port#" + JavaName(row.text->constant) + "}</th><td>" + row.kind +
               "</td><td>" + std::to_string(row.parts) + "</td><td>" + Html(row.signal) + "</td>\n";
        out += "     * <td>" + Html(row.defaultCell) + "</td><td>" + Html(row.reads) + "</td><td>" +
               Html(row.meaning) + "</td></tr>\n";
    }
    out += "     * </tbody>\n";
    out += "     * </table>\n";
    out += "     */\n";
}

// Put at the very top of both sources, which Java allows since comments may come before the
// package line.
const char kGenerated[] =
    "// Written by the tool zorv_unitref from the engine's registry, with docs/units.md\n"
    "// (cmake --build <build> --target units_reference): edit docs/reference/, not this file.\n";

}  // namespace

// Builds the whole source of Kind as a string and writes no file itself. Behaviours and kinds
// appear in the order given, so the enum's order, and with it that of values(), is the order of
// `kinds`.
std::string JavaKindSource(const std::vector<KindRows>& kinds, const std::vector<Behaviour>& behaviours) {
    std::string out = kGenerated;
    out +=
        "package com.quillorn.pelk.engine;\n\n"
        "import com.quillorn.pelk.Synth;\n\n"
        "/**\n"
        " * The kinds of unit the engine can create, by name, each with the type id of\n"
        " * {@link Synth} that {@link Engine#unit} passes to the engine, what it computes\n"
        " * and its ports: their kind, parts, signal type (how a value set is converted),\n"
        " * default and meaning, with the value {@link Unit#get} reads right after\n"
        " * creation at 44100 frames a second. A value set on an input is converted by its\n"
        " * signal type; a connected signal is taken as it is.\n"
        " *\n"
        " * <p>These are the tables of the unit reference, {@code units.md} (in the\n"
        " * sources {@code docs/units.md}, installed as {@code share/doc/zorv/units.md}),\n"
        " * written from the engine's own registry together with this file.\n"
        " *\n"
        " * <p>Behaviours users meet, measured on the engine:\n"
        " * <ul>\n";
    for (const Behaviour& item : behaviours) {
        // Title and text are escaped apart, and the list tags are added afterwards so that they
        // stay tags.
        std::string text = "<li><b>" + Html(item.title) + "</b> " + Html(item.text) + "</li>";
        std::string wrapped;
        Paragraph(wrapped, text);
        // The class comment is indented by one space, not five.
        size_t at = 0;
        // Each 7-character lead shrinks to 3, and the search resumes just behind the new one.
        // Paragraph's limit applied to the longer lead, so lines of more than one word end at 106
        // columns at most.
        while ((at = wrapped.find("     * ", at)) != std::string::npos) {
            wrapped.replace(at, 7, " * ");
            at += 3;
        }
        out += wrapped;
    }
    out += " * </ul>\n */\npublic enum Kind {\n";
    for (size_t i = 0; i < kinds.size(); ++i) {
        KindConstant(out, kinds[i]);
        // The constant gets the short name, but its value refers to the full name in Synth, so no
        // number is repeated in the generated source. Java wants commas between enum constants and
        // a semicolon after the last when members follow.
        out += "    " + JavaName(kinds[i].kind->constant) + "(Synth." + kinds[i].kind->constant + ")" +
               (i + 1 < kinds.size() ? ",\n" : ";\n");
    }
    // The lookup compares ids one by one, because type ids need not match the positions of the
    // constants.
    out +=
        "\n"
        "    private final int typeId;\n"
        "\n"
        "    Kind(int typeId) {\n"
        "        this.typeId = typeId;\n"
        "    }\n"
        "\n"
        "    /**\n"
        "     * The engine's type id of this kind.\n"
        "     *\n"
        "     * @return the id {@link Synth#CreateUnit} takes\n"
        "     */\n"
        "    public int typeId() {\n"
        "        return typeId;\n"
        "    }\n"
        "\n"
        "    /**\n"
        "     * The kind of a type id.\n"
        "     *\n"
        "     * @param typeId a type id, such as {@link Synth#UNIT_WAVE_SINE}\n"
        "     * @return the kind with that id\n"
        "     * @throws IllegalArgumentException when no kind has the id\n"
        "     */\n"
        "    public static Kind of(int typeId) {\n"
        "        for (Kind kind : values()) {\n"
        "            if (kind.typeId == typeId) return kind;\n"
        "        }\n"
        "        throw new IllegalArgumentException(String.format(\"no unit kind has the type id 0x%08x\", typeId));\n"
        "    }\n"
        "}\n";
    return out;
}

// Turns the tables round: KindRows lists ports by kind, while here each port gathers the kinds
// that have it. This takes a search through all rows for each port. A port that no kind has still
// gets its constant, with an empty list.
std::string JavaPortSource(const std::vector<KindRows>& kinds) {
    std::string out = kGenerated;
    out +=
        "package com.quillorn.pelk.engine;\n\n"
        "import com.quillorn.pelk.Synth;\n\n"
        "/**\n"
        " * The ports of units, by name, each with the port id of {@link Synth}, and the\n"
        " * kinds that have it: there its kind, signal type, default and meaning. A port\n"
        " * a kind lacks gives {@link Synth#ERR_NOT_FOUND}. Each {@link Kind} lists its\n"
        " * ports in full; the unit reference {@code units.md} (installed as\n"
        " * {@code share/doc/zorv/units.md}) holds the same tables.\n"
        " */\n"
        "public enum Port {\n";
    const std::span<const PortText> ports = ReferencePorts();
    for (size_t i = 0; i < ports.size(); ++i) {
        const PortText& port = ports[i];
        out += "    /**\n";
        // The inline code tag is added after Html, which would replace its at sign and so break
        // it.
        Paragraph(out, Html(std::string(port.name) + ": " + port.role + ".") + " {@code Synth." + port.constant + "}.");
        out += "     *\n";
        out += "     * <ul>\n";
        for (const KindRows& rows : kinds) {
            for (const PortRow& row : rows.ports) {
                // Compared by address, not by port id: the rows must point into the same array
                // that ReferencePorts returns here. Rows made from a copy of the texts would match
                // nothing and leave the lists empty.
                if (row.text != &port) continue;
                std::string item = "<li>{@link Kind#" + JavaName(rows.kind->constant) + "}: " + row.kind;
                // Cells that say nothing are left out. A row with 2 parts, signal "-" and default
                // "none" gives its kind, "2 parts" and the meaning.
                if (row.parts > 1) item += ", " + std::to_string(row.parts) + " parts";
                if (row.signal != "-") item += ", signal type " + Html(row.signal);
                if (row.defaultCell != "none" && row.kind != "data queue") item += ", default " + Html(row.defaultCell);
                // For a data queue the default cell is printed without the word "default" and even
                // when it reads "none"; the line above excludes queues so that the cell does not
                // appear twice.
                if (row.kind == "data queue") item += ", " + Html(row.defaultCell);
                item += "; " + Html(row.meaning) + "</li>";
                Paragraph(out, item);
            }
        }
        out += "     * </ul>\n";
        out += "     */\n";
        out += "    " + JavaName(port.constant) + "(Synth." + port.constant + ")" + (i + 1 < ports.size() ? ",\n" : ";\n");
    }
    // As in Kind, an unknown id throws and does not return null, so callers of the lookup need no
    // null check.
    out +=
        "\n"
        "    private final int id;\n"
        "\n"
        "    Port(int id) {\n"
        "        this.id = id;\n"
        "    }\n"
        "\n"
        "    /**\n"
        "     * The engine's id of this port.\n"
        "     *\n"
        "     * @return the port id the {@link Synth} calls take\n"
        "     */\n"
        "    public int id() {\n"
        "        return id;\n"
        "    }\n"
        "\n"
        "    /**\n"
        "     * The port of a port id.\n"
        "     *\n"
        "     * @param id a port id, such as {@link Synth#PORT_FREQUENCY}\n"
        "     * @return the port with that id\n"
        "     * @throws IllegalArgumentException when no port has the id\n"
        "     */\n"
        "    public static Port of(int id) {\n"
        "        for (Port port : values()) {\n"
        "            if (port.id == id) return port;\n"
        "        }\n"
        "        throw new IllegalArgumentException(String.format(\"no port has the id 0x%08x\", id));\n"
        "    }\n"
        "}\n";
    return out;
}
