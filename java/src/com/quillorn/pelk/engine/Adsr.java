package com.quillorn.pelk.engine;

/**
 * The shape of a note's envelope: a rise to 1 in {@code attack} seconds, a
 * fall to {@code sustain} in {@code decay} seconds, the sustain level held
 * while the note is held, and a fall to 0 in {@code release} seconds from
 * wherever the envelope is when the note ends.
 *
 * <p>Every segment starts from the level reached so far: a note that starts
 * on a voice still sounding rises from that level (no click), and a note
 * released during its attack falls from where it got to.
 */
public final class Adsr {
    private final double attack;
    private final double decay;
    private final double sustain;
    private final double release;

    /**
     * An envelope shape.
     *
     * @param attack seconds to rise to 1, 0 or more
     * @param decay seconds to fall to the sustain level, 0 or more
     * @param sustain the level held, 0..1
     * @param release seconds to fall to 0 when the note ends, 0 or more
     * @throws IllegalArgumentException for a negative, infinite or NaN time, or a sustain level outside 0..1
     */
    public Adsr(double attack, double decay, double sustain, double release) {
        this.attack = Checks.atLeastZero("new Adsr", "attack", attack);
        this.decay = Checks.atLeastZero("new Adsr", "decay", decay);
        this.sustain = Checks.within("new Adsr", "sustain", sustain, 0.0, 1.0);
        this.release = Checks.atLeastZero("new Adsr", "release", release);
    }

    /**
     * The attack time.
     *
     * @return seconds to rise to 1
     */
    public double attack() {
        return attack;
    }

    /**
     * The decay time.
     *
     * @return seconds to fall from 1 to the sustain level
     */
    public double decay() {
        return decay;
    }

    /**
     * The sustain level.
     *
     * @return the level held while the note is held, 0..1
     */
    public double sustain() {
        return sustain;
    }

    /**
     * The release time.
     *
     * @return seconds to fall to 0 once the note ends
     */
    public double release() {
        return release;
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Adsr)) return false;
        Adsr o = (Adsr) other;
        return attack == o.attack && decay == o.decay && sustain == o.sustain && release == o.release;
    }

    @Override
    public int hashCode() {
        return java.util.Objects.hash(attack, decay, sustain, release);
    }

    @Override
    public String toString() {
        return "Adsr(" + attack + ", " + decay + ", " + sustain + ", " + release + ")";
    }
}
