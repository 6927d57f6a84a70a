package com.quillorn.pelk.engine;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * One voice of an {@link Instrument}, as its design builds it: the units it
 * is made of, which ports a note sets (its pitch, its velocity), the
 * envelopes a note restarts and releases, and the named controls an
 * instrument sets on every voice. The design is called once per voice; the
 * voice's units are grouped into a circuit that runs from the instrument's
 * creation on.
 *
 * <p>Behind the unit the design returns, every voice has a gain (the
 * control {@code "volume"}, 1 at first) and a pan (the control {@code
 * "pan"}, -1 left to +1 right, 0 at first) and writes into the
 * instrument's {@link Bus}.
 */
public final class Voice {
    /** A port a note or a control sets. */
    static final class Target {
        final Unit unit;
        final Port port;

        Target(Unit unit, Port port) {
            this.unit = unit;
            this.port = port;
        }
    }

    /** An envelope player and the shape its notes play. */
    static final class Shape {
        final Unit player;
        final Adsr adsr;

        Shape(Unit player, Adsr adsr) {
            this.player = player;
            this.adsr = adsr;
        }
    }

    private final Engine engine;
    private final int index;
    final List<Unit> members = new ArrayList<>();
    final List<Target> pitches = new ArrayList<>();
    final List<Target> velocities = new ArrayList<>();
    final List<Shape> shapes = new ArrayList<>();
    final Map<String, List<Target>> controls = new LinkedHashMap<>();
    private boolean built;
    Circuit circuit;

    // What the instrument knows of the note on this voice.
    int pitch = -1;           // the note last started, -1 before the first
    boolean keyDown;          // its key is held
    boolean sustained;        // its key is up but the sustain pedal holds it
    int onTick;               // when it started
    long onOrder;             // the order it started in, among the instrument's notes
    int freeFrom;             // the tick from which its release has ended (0: never used)
    int offTick;              // when its release started

    Voice(Engine engine, int index) {
        this.engine = engine;
        this.index = index;
    }

    private void checkBuilding(String call) {
        if (built) throw new IllegalStateException(call + ": the voice is built already; describe it inside the design");
    }

    /**
     * Which voice of its instrument this is.
     *
     * @return 0 for the first voice built
     */
    public int index() {
        return index;
    }

    /**
     * The engine the voice is built on.
     *
     * @return the engine
     */
    public Engine engine() {
        return engine;
    }

    /**
     * Makes a unit of this voice.
     *
     * @param kind what it computes
     * @return the unit, computed in the voice's circuit in the order the units were made
     * @throws ZorvException when the engine cannot make it
     * @throws IllegalStateException outside the design
     */
    public Unit unit(Kind kind) {
        return unit(kind, 0);
    }

    /**
     * Makes a unit of this voice with a creation argument (a delay line's frames).
     *
     * @param kind what it computes
     * @param argument the kind's creation argument
     * @return the unit, computed in the voice's circuit in the order the units were made
     * @throws ZorvException when the engine cannot make it
     * @throws IllegalStateException outside the design
     */
    public Unit unit(Kind kind, int argument) {
        checkBuilding("Voice.unit");
        Unit unit = engine.unit(kind, argument);
        members.add(unit);
        return unit;
    }

    private void checkMine(String call, Unit unit) {
        if (!members.contains(unit)) throw new IllegalArgumentException(call + ": " + unit + " is not a unit of this voice");
    }

    /**
     * Has every note set a port to its frequency in Hz ({@link Pitch#hz}).
     *
     * @param unit a unit of this voice
     * @param port its frequency port
     * @return this voice
     * @throws IllegalArgumentException for a unit of another voice
     */
    public Voice pitch(Unit unit, Port port) {
        checkBuilding("Voice.pitch");
        checkMine("Voice.pitch", unit);
        pitches.add(new Target(unit, port));
        return this;
    }

    /**
     * Has every note set a port to its velocity over 127 (0..1).
     *
     * @param unit a unit of this voice
     * @param port a port that takes 0..1
     * @return this voice
     * @throws IllegalArgumentException for a unit of another voice
     */
    public Voice velocity(Unit unit, Port port) {
        checkBuilding("Voice.velocity");
        checkMine("Voice.velocity", unit);
        velocities.add(new Target(unit, port));
        return this;
    }

    /**
     * Makes an envelope player that every note restarts with the shape's
     * attack and decay and every note-off releases; its Amplitude is the
     * note's velocity over 127. Connect its output where the envelope acts,
     * such as an oscillator's {@link Port#AMPLITUDE}.
     *
     * @param adsr the shape
     * @return the envelope player, a unit of this voice
     * @throws ZorvException when the engine cannot make it
     */
    public Unit envelope(Adsr adsr) {
        checkBuilding("Voice.envelope");
        if (adsr == null) throw new IllegalArgumentException("Voice.envelope: the shape is null");
        Unit player = unit(Kind.PLAYER_ENVELOPE);
        shapes.add(new Shape(player, adsr));
        velocities.add(new Target(player, Port.AMPLITUDE));
        return player;
    }

    /**
     * Names a port that {@link Instrument#set} sets on every voice, such as
     * a filter's frequency as {@code "cutoff"}. Several ports may share a name.
     *
     * @param name the control's name
     * @param unit a unit of this voice
     * @param port the port the control sets
     * @return this voice
     * @throws IllegalArgumentException for a unit of another voice, or the names "volume" and "pan", which every voice has
     */
    public Voice control(String name, Unit unit, Port port) {
        checkBuilding("Voice.control");
        checkMine("Voice.control", unit);
        if (name.equals(Instrument.VOLUME) || name.equals(Instrument.PAN)) {
            throw new IllegalArgumentException("Voice.control: \"" + name + "\" is every voice's own control");
        }
        controls.computeIfAbsent(name, n -> new ArrayList<>()).add(new Target(unit, port));
        return this;
    }

    /** Adds the gain, the pan and the bus writers behind the design's output, and groups the voice into a circuit. */
    void finish(Unit output, Bus bus) {
        if (output == null) throw new IllegalArgumentException("Instrument: the design returned no unit");
        checkMine("Instrument: the design's output", output);
        if (shapes.isEmpty()) {
            throw new IllegalArgumentException("Instrument: the design made no envelope (Voice.envelope), so no note could end");
        }
        Unit gain = unit(Kind.MATH_MULTIPLY).set(Port.INPUT_B, 1.0);
        Unit pan = unit(Kind.MIX_PAN);
        output.connect(gain, Port.INPUT_A);
        gain.connect(pan, Port.INPUT);
        for (int side = 0; side < 2; side++) {
            Unit writer = unit(Kind.BUS_WRITER);
            pan.connect(Port.OUTPUT, side, writer, Port.INPUT, 0);
            writer.connect(Port.BUS_OUT, 0, bus.reader(side), Port.BUS_IN, 0);
        }
        controls.put(Instrument.VOLUME, List.of(new Target(gain, Port.INPUT_B)));
        controls.put(Instrument.PAN, List.of(new Target(pan, Port.PAN)));
        built = true;
        circuit = engine.circuit(members.toArray(new Unit[0]));
        circuit.setPriority(2);  // before the bus readers, in every block
        circuit.start();
    }

    /** Deletes the voice's circuit and units. */
    void close() {
        if (circuit != null) circuit.close();
        for (Unit unit : members) unit.close();
    }
}
