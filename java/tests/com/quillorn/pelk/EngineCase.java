package com.quillorn.pelk;

import static org.junit.Assert.assertEquals;

import org.junit.After;
import org.junit.Before;

/**
 * Tests that need a running engine: each starts one in non-real-time mode at
 * 44100 frames per second and ends with the final Terminate returning 0, the
 * count of allocations left live.
 */
public abstract class EngineCase {
    @Before
    public void startEngine() {
        assertEquals(0, Synth.StartEngine(Synth.START_NON_REAL_TIME, 44100.0));
    }

    @After
    public void terminateEngine() {
        assertEquals("allocations left live", 0, Synth.Terminate());
        assertEquals("the engine is gone", Synth.ERR_NOT_INITIALIZED, Synth.CheckEngineErrors());
    }

    /** Computes at least the given number of ticks; returns the tick count reached. */
    static int runTicks(int ticks) {
        assertEquals(0, Synth.SleepUntilTick(Synth.getTickCount() + ticks));
        return Synth.getTickCount();
    }

    /** A new unit of a kind; fails the test when the engine refuses it. */
    static int unit(int typeId) {
        int token = Synth.CreateUnit(typeId, 0, 0);
        if (token <= 0) throw new AssertionError("CreateUnit(" + typeId + ") returned " + token);
        return token;
    }
}
