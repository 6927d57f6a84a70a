package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * A unit generator of one {@link Kind}: its ports are set, read and connected
 * by name, and it computes while it is started. Made by {@link Engine#unit}.
 *
 * <p>A value set on an input or a variable is converted by the port's signal
 * type when its tick comes (a frequency in Hz, a time in seconds, a level
 * clipped to -1..+1), and {@link #get} reads the converted value back; the
 * unit reference lists each kind's ports and conversions.
 */
public final class Unit extends Startable {
    private final Kind kind;

    Unit(Engine engine, int token, Kind kind) {
        super(engine, token);
        this.kind = kind;
    }

    /**
     * The kind of this unit.
     *
     * @return the kind it was made as
     */
    public Kind kind() {
        return kind;
    }

    @Override
    Kind kindOrNull() {
        return kind;
    }

    @Override
    String describe() {
        return kind.name();
    }

    private String named(Port port, int part) {
        return kind.name() + "." + port.name() + "[" + part + "]";
    }

    /**
     * Sets part 0 of a port now.
     *
     * @param port an input or variable port of the kind
     * @param value the value, in the port's terms (Hz, seconds, a level)
     * @return this unit
     * @throws ZorvException when the kind has no such port or it cannot be set
     * @throws IllegalArgumentException for NaN or an infinite value, which no port can take
     */
    public Unit set(Port port, double value) {
        return set(port, 0, value);
    }

    /**
     * Sets a part of a port now.
     *
     * @param port an input or variable port of the kind
     * @param part the part, 0 for ports of one part
     * @param value the value, in the port's terms
     * @return this unit
     * @throws ZorvException when the kind has no such port or part, or it cannot be set
     * @throws IllegalArgumentException for NaN or an infinite value, which no port can take
     */
    public Unit set(Port port, int part, double value) {
        Checks.finite("SetPort(" + named(port, part) + ")", "value", value);
        ZorvException.check(Synth.SetPort(token(), port.id(), part, value), "SetPort(" + named(port, part) + ")",
                            kind, port);
        return this;
    }

    /**
     * Sets part 0 of a port at a tick.
     *
     * @param tick when the value takes effect, see {@link Engine#tickAt}
     * @param port an input or variable port of the kind
     * @param value the value, in the port's terms
     * @return this unit
     * @throws ZorvException when the kind has no such port or it cannot be set
     * @throws IllegalArgumentException for NaN or an infinite value, which no port can take
     */
    public Unit setAt(int tick, Port port, double value) {
        return setAt(tick, port, 0, value);
    }

    /**
     * Sets a part of a port at a tick.
     *
     * @param tick when the value takes effect
     * @param port an input or variable port of the kind
     * @param part the part, 0 for ports of one part
     * @param value the value, in the port's terms
     * @return this unit
     * @throws ZorvException when the kind has no such port or part, or it cannot be set
     * @throws IllegalArgumentException for NaN or an infinite value, which no port can take
     */
    public Unit setAt(int tick, Port port, int part, double value) {
        Checks.finite("SetPortAt(" + named(port, part) + ")", "value", value);
        ZorvException.check(Synth.SetPortAt(tick, token(), port.id(), part, value),
                            "SetPortAt(" + named(port, part) + ")", kind, port);
        return this;
    }

    /**
     * Reads part 0 of a port.
     *
     * @param port a port of the kind
     * @return the stored value: what a set value was converted to
     * @throws ZorvException when the kind has no such port
     */
    public double get(Port port) {
        return get(port, 0);
    }

    /**
     * Reads a part of a port.
     *
     * @param port a port of the kind
     * @param part the part
     * @return the stored value: what a set value was converted to
     * @throws ZorvException when the kind has no such port or part
     */
    public double get(Port port, int part) {
        double value = Synth.GetPort(token(), port.id(), part);
        // Errors come back as the error code minus one million.
        if (value < -900000.0) {
            throw new ZorvException((int) Math.round(value + 1000000.0), "GetPort(" + named(port, part) + ")", kind,
                                    port);
        }
        return value;
    }

    /**
     * Connects part 0 of this unit's output to part 0 of a port of another.
     *
     * @param destination the unit that reads the signal
     * @param port an input port of the destination
     * @return this unit
     * @throws ZorvException when the ports cannot be connected
     */
    public Unit connect(Unit destination, Port port) {
        return connect(Port.OUTPUT, 0, destination, port, 0);
    }

    /**
     * Connects an output part of this unit to an input part of another, or a
     * bus output to a bus input. A connection the destination part had before
     * is replaced.
     *
     * @param from an output (or bus output) port of this unit
     * @param fromPart its part
     * @param destination the unit that reads the signal
     * @param to an input (or bus input) port of the destination
     * @param toPart its part
     * @return this unit
     * @throws ZorvException when the ports cannot be connected
     */
    public Unit connect(Port from, int fromPart, Unit destination, Port to, int toPart) {
        ZorvException.check(Synth.ConnectUnits(token(), from.id(), fromPart, destination.token(), to.id(), toPart),
                            "ConnectUnits(" + named(from, fromPart) + " to " + destination.named(to, toPart) + ")",
                            kind, from);
        return this;
    }

    /**
     * Breaks the connections of a part of a port.
     *
     * @param port a port of the kind
     * @param part its part
     * @return this unit
     * @throws ZorvException when the kind has no such port or part
     */
    public Unit disconnect(Port port, int part) {
        ZorvException.check(Synth.DisconnectUnits(token(), port.id(), part), "DisconnectUnits(" + named(port, part)
                            + ")", kind, port);
        return this;
    }

    /**
     * Attaches a table to the unit's table port, for a wave-table oscillator
     * or a table lookup.
     *
     * @param table the table, or null to detach the one attached
     * @return this unit
     * @throws ZorvException when the kind has no table port
     */
    public Unit useTable(Table table) {
        ZorvException.check(Synth.UseTable(token(), Synth.PORT_TABLE, 0, table == null ? 0 : table.token()),
                            "UseTable(" + named(Port.TABLE, 0) + ")", kind, Port.TABLE);
        return this;
    }

    /**
     * Queues all frames of a sample or envelope on the data queue at a tick.
     *
     * @param tick when the segment is queued
     * @param data the sample or envelope
     * @param flags 0, or {@link Synth#QUEUE_LOOP} and {@link Synth#QUEUE_AUTO_STOP}
     * @return this unit
     * @throws ZorvException when the kind has no data queue or the data does not suit it
     */
    public Unit queueAt(int tick, Data data, int flags) {
        return queueAt(tick, data, 0, data.frames(), flags);
    }

    /**
     * Queues frames of a sample or envelope on the data queue at a tick; the
     * queue keeps the data until it has played, also when it is deleted.
     *
     * @param tick when the segment is queued
     * @param data the sample or envelope
     * @param firstFrame the first frame of the segment
     * @param frames the number of frames
     * @param flags 0, or {@link Synth#QUEUE_LOOP} and {@link Synth#QUEUE_AUTO_STOP}
     * @return this unit
     * @throws ZorvException when the kind has no data queue or the frames do not suit it
     */
    public Unit queueAt(int tick, Data data, int firstFrame, int frames, int flags) {
        ZorvException.check(Synth.QueueDataAt(tick, token(), Synth.PORT_DATA_QUEUE, data.token(), firstFrame, frames,
                                              flags), "QueueDataAt(" + named(Port.DATA_QUEUE, 0) + ")", kind,
                            Port.DATA_QUEUE);
        return this;
    }

    /**
     * Empties the data queue at a tick: waiting segments are dropped and play stops.
     *
     * @param tick when the queue is emptied
     * @return this unit
     * @throws ZorvException when the kind has no data queue
     */
    public Unit clearQueueAt(int tick) {
        ZorvException.check(Synth.ClearDataQueueAt(tick, token(), Synth.PORT_DATA_QUEUE),
                            "ClearDataQueueAt(" + named(Port.DATA_QUEUE, 0) + ")", kind, Port.DATA_QUEUE);
        return this;
    }
}
