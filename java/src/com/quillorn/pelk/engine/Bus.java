package com.quillorn.pelk.engine;

/**
 * A stereo bus: any number of voices (or other units, through bus writers)
 * add into it, and its two readers give the sum, left and right, to the
 * line output or to effects. Made by {@link Engine#bus}; the engine's own
 * {@link Engine#mainBus} goes to the line output.
 *
 * <p>The readers compute at priority 1: after the instruments' voices
 * (priority 2) and before the units of priority 0, such as effects and the
 * line output, in every block.
 */
public final class Bus implements AutoCloseable {
    private final Unit[] readers;
    private Unit lineOut;

    Bus(Engine engine) {
        readers = new Unit[] {engine.unit(Kind.BUS_READER), engine.unit(Kind.BUS_READER)};
        for (Unit reader : readers) {
            reader.setPriority(1);
            reader.start();
        }
    }

    /**
     * The reader of one side, whose output is the sum of that side.
     *
     * @param side 0 for left, 1 for right
     * @return the bus reader
     * @throws IllegalArgumentException for a side other than 0 and 1
     */
    public Unit reader(int side) {
        if (side != 0 && side != 1) throw new IllegalArgumentException("Bus.reader: side " + side + " is outside 0..1");
        return readers[side];
    }

    /**
     * Sets the level the sum is read at, on both sides, now.
     *
     * @param level the gain, such as 0.5; 1 at first
     * @return this bus
     * @throws IllegalArgumentException for NaN or an infinite level
     */
    public Bus level(double level) {
        for (Unit reader : readers) reader.set(Port.AMPLITUDE, level);
        return this;
    }

    /**
     * Connects the left sum to part 0 and the right sum to part 1 of a port,
     * such as a {@link Kind#LINE_OUT}'s {@link Port#INPUT}.
     *
     * @param destination the unit that reads the sums
     * @param port a port of two parts (or more)
     * @return this bus
     * @throws ZorvException when the ports cannot be connected
     */
    public Bus connect(Unit destination, Port port) {
        for (int side = 0; side < 2; side++) readers[side].connect(Port.OUTPUT, 0, destination, port, side);
        return this;
    }

    /**
     * Makes the bus heard: a started line output reads both sums.
     *
     * @return this bus
     * @throws ZorvException when the engine cannot make the line output
     */
    public Bus toLineOut() {
        if (lineOut == null) {
            lineOut = readers[0].engine.unit(Kind.LINE_OUT);
            connect(lineOut, Port.INPUT);
            lineOut.start();
        }
        return this;
    }

    /** Deletes the readers and the line output. */
    @Override
    public void close() {
        if (lineOut != null) lineOut.close();
        for (Unit reader : readers) reader.close();
    }
}
