package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * The ports of units, by name, each with the port id of {@link Synth}. Which
 * kinds have which ports, in what units and with what defaults, is listed in
 * the unit reference; a port a kind lacks gives {@link Synth#ERR_NOT_FOUND}.
 */
public enum Port {
    /** The port {@code Synth.PORT_OUTPUT}. */
    OUTPUT(Synth.PORT_OUTPUT),
    /** The port {@code Synth.PORT_INPUT}. */
    INPUT(Synth.PORT_INPUT),
    /** The port {@code Synth.PORT_INPUT_A}. */
    INPUT_A(Synth.PORT_INPUT_A),
    /** The port {@code Synth.PORT_INPUT_B}. */
    INPUT_B(Synth.PORT_INPUT_B),
    /** The port {@code Synth.PORT_INPUT_C}. */
    INPUT_C(Synth.PORT_INPUT_C),
    /** The port {@code Synth.PORT_FREQUENCY}. */
    FREQUENCY(Synth.PORT_FREQUENCY),
    /** The port {@code Synth.PORT_AMPLITUDE}. */
    AMPLITUDE(Synth.PORT_AMPLITUDE),
    /** The port {@code Synth.PORT_PHASE}. */
    PHASE(Synth.PORT_PHASE),
    /** The port {@code Synth.PORT_WIDTH}. */
    WIDTH(Synth.PORT_WIDTH),
    /** The port {@code Synth.PORT_TABLE}. */
    TABLE(Synth.PORT_TABLE),
    /** The port {@code Synth.PORT_FADE}. */
    FADE(Synth.PORT_FADE),
    /** The port {@code Synth.PORT_PAN}. */
    PAN(Synth.PORT_PAN),
    /** The port {@code Synth.PORT_SELECT}. */
    SELECT(Synth.PORT_SELECT),
    /** The port {@code Synth.PORT_A0}. */
    A0(Synth.PORT_A0),
    /** The port {@code Synth.PORT_A1}. */
    A1(Synth.PORT_A1),
    /** The port {@code Synth.PORT_A2}. */
    A2(Synth.PORT_A2),
    /** The port {@code Synth.PORT_B1}. */
    B1(Synth.PORT_B1),
    /** The port {@code Synth.PORT_B2}. */
    B2(Synth.PORT_B2),
    /** The port {@code Synth.PORT_DAMPING}. */
    DAMPING(Synth.PORT_DAMPING),
    /** The port {@code Synth.PORT_LOWPASS}. */
    LOWPASS(Synth.PORT_LOWPASS),
    /** The port {@code Synth.PORT_BANDPASS}. */
    BANDPASS(Synth.PORT_BANDPASS),
    /** The port {@code Synth.PORT_HIGHPASS}. */
    HIGHPASS(Synth.PORT_HIGHPASS),
    /** The port {@code Synth.PORT_STIFFNESS}. */
    STIFFNESS(Synth.PORT_STIFFNESS),
    /** The port {@code Synth.PORT_FRICTION}. */
    FRICTION(Synth.PORT_FRICTION),
    /** The port {@code Synth.PORT_HALF_LIFE}. */
    HALF_LIFE(Synth.PORT_HALF_LIFE),
    /** The port {@code Synth.PORT_CURRENT_VALUE}. */
    CURRENT_VALUE(Synth.PORT_CURRENT_VALUE),
    /** The port {@code Synth.PORT_RAMP_TIME}. */
    RAMP_TIME(Synth.PORT_RAMP_TIME),
    /** The port {@code Synth.PORT_GATE}. */
    GATE(Synth.PORT_GATE),
    /** The port {@code Synth.PORT_SET_LEVEL}. */
    SET_LEVEL(Synth.PORT_SET_LEVEL),
    /** The port {@code Synth.PORT_RESET_LEVEL}. */
    RESET_LEVEL(Synth.PORT_RESET_LEVEL),
    /** The port {@code Synth.PORT_TRIGGERED}. */
    TRIGGERED(Synth.PORT_TRIGGERED),
    /** The port {@code Synth.PORT_TRIGGER_ACCEPTED}. */
    TRIGGER_ACCEPTED(Synth.PORT_TRIGGER_ACCEPTED),
    /** The port {@code Synth.PORT_TRIGGER_IGNORED}. */
    TRIGGER_IGNORED(Synth.PORT_TRIGGER_IGNORED),
    /** The port {@code Synth.PORT_DATA_QUEUE}. */
    DATA_QUEUE(Synth.PORT_DATA_QUEUE),
    /** The port {@code Synth.PORT_RATE}. */
    RATE(Synth.PORT_RATE),
    /** The port {@code Synth.PORT_DELAY_TIME}. */
    DELAY_TIME(Synth.PORT_DELAY_TIME),
    /** The port {@code Synth.PORT_BUS_IN}. */
    BUS_IN(Synth.PORT_BUS_IN),
    /** The port {@code Synth.PORT_BUS_OUT}. */
    BUS_OUT(Synth.PORT_BUS_OUT);

    private final int id;

    Port(int id) {
        this.id = id;
    }

    /**
     * The engine's id of this port.
     *
     * @return the port id the {@link Synth} calls take
     */
    public int id() {
        return id;
    }

    /**
     * The port of a port id.
     *
     * @param id a port id, such as {@link Synth#PORT_FREQUENCY}
     * @return the port with that id
     * @throws IllegalArgumentException when no port has the id
     */
    public static Port of(int id) {
        for (Port port : values()) {
            if (port.id == id) return port;
        }
        throw new IllegalArgumentException(String.format("no port has the id 0x%08x", id));
    }
}
