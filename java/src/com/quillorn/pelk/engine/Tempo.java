package com.quillorn.pelk.engine;

/**
 * A tempo in beats per minute, to place notes by beats: {@code
 * engine.tickAt(tempo.seconds(beat))} is the tick of a beat.
 */
public final class Tempo {
    private final double beatsPerMinute;

    /**
     * A tempo.
     *
     * @param beatsPerMinute beats per minute, above 0
     * @throws IllegalArgumentException for a tempo of 0 or less
     */
    public Tempo(double beatsPerMinute) {
        if (!(beatsPerMinute > 0.0)) throw new IllegalArgumentException("a tempo is above 0 beats per minute");
        this.beatsPerMinute = beatsPerMinute;
    }

    /**
     * The beats per minute.
     *
     * @return the tempo
     */
    public double beatsPerMinute() {
        return beatsPerMinute;
    }

    /**
     * The time of a number of beats.
     *
     * @param beats beats, fractions allowed
     * @return {@code beats * 60 / beatsPerMinute} seconds
     */
    public double seconds(double beats) {
        return beats * 60.0 / beatsPerMinute;
    }
}
