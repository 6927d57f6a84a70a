package com.quillorn.pelk.engine;

import com.quillorn.pelk.Synth;

/**
 * A unit or a circuit: something that computes while it is started. Starts
 * and stops take effect at a tick, at the start of its computation; units of
 * a higher priority compute first in every block of 8 frames, and units of
 * one priority compute in the order they were started.
 */
public abstract class Startable extends Thing {
    Startable(Engine engine, int token) {
        super(engine, token);
    }

    private void check(int status, String call) {
        ZorvException.check(status, call + "(" + describe() + ")", kindOrNull(), null);
    }

    /**
     * Starts computing at the engine's current tick.
     *
     * @throws ZorvException when the engine refuses
     */
    public void start() {
        check(Synth.StartUnit(token()), "StartUnit");
    }

    /**
     * Starts computing at a tick.
     *
     * @param tick the tick to start at, see {@link Engine#tickAt}
     * @throws ZorvException when the engine refuses
     */
    public void startAt(int tick) {
        check(Synth.StartUnitAt(tick, token()), "StartUnitAt");
    }

    /**
     * Stops computing at the engine's current tick. A stopped unit holds its
     * last output.
     *
     * @throws ZorvException when the engine refuses
     */
    public void stop() {
        check(Synth.StopUnit(token()), "StopUnit");
    }

    /**
     * Stops computing at a tick.
     *
     * @param tick the tick to stop at
     * @throws ZorvException when the engine refuses
     */
    public void stopAt(int tick) {
        check(Synth.StopUnitAt(tick, token()), "StopUnitAt");
    }

    /**
     * Sets the priority, taking effect at the next start.
     *
     * @param priority 0, 1 or 2; higher priorities compute first in every block
     * @throws ZorvException when the engine refuses
     */
    public void setPriority(int priority) {
        check(Synth.SetPriority(token(), priority), "SetPriority");
    }

    /**
     * The priority.
     *
     * @return 0, 1 or 2
     * @throws ZorvException when the engine refuses
     */
    public int priority() {
        return ZorvException.check(Synth.GetPriority(token()), "GetPriority(" + describe() + ")", kindOrNull(), null);
    }
}
