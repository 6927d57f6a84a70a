package com.quillorn.pelk;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import org.junit.After;
import org.junit.Assume;
import org.junit.Test;

/** Initialisation, start, stop and termination, the time queries, trace and debug. */
public class LifeCycleTest {
    /** Whatever a failed test left initialised goes, and must leave nothing live. */
    @After
    public void engineIsTerminated() {
        while (Synth.CheckEngineErrors() != Synth.ERR_NOT_INITIALIZED) {
            assertEquals("allocations left live", 0, Synth.Terminate());
        }
    }

    @Test
    public void callsBeforeInitialisationAreRefusedButQueriesAnswer() {
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.CheckEngineErrors());
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.Terminate());
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.Stop());
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.CreateUnit(Synth.UNIT_WAVE_SINE, 0, 0));
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.CreateSample(10, 1));
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.debug(5, 0));
        assertEquals(-1000073.0, Synth.GetPort(1, Synth.PORT_FREQUENCY, 0), 0.0);
        assertEquals(141, Synth.getVersion());
        assertEquals(64, Synth.getFramesPerTick());
        assertEquals(0.0, Synth.getUsage(), 0.0);
    }

    @Test
    public void startRunStopTerminate() {
        assertEquals(0, Synth.Initialize());
        assertEquals(0, Synth.CheckEngineErrors());
        assertEquals(0, Synth.Start(Synth.START_NON_REAL_TIME, 0.0));
        assertEquals("a rate not above 1 is 44100", 44100.0, Synth.getFrameRate(), 0.0);
        assertEquals(44100.0 / 64, Synth.getTickRate(), 0.0);
        assertEquals(0, Synth.getTickCount());
        assertEquals("two ticks at a time, past the tick", 0, Synth.SleepUntilTick(10));
        assertEquals(12, Synth.getTickCount());
        assertEquals(64 * 12, Synth.getFrameCount());
        assertEquals(0.0, Synth.getUsage(), 0.0);
        assertEquals(0, Synth.Stop());
        assertEquals("stopped: the next start sets the rate again", 0, Synth.Start(Synth.START_NON_REAL_TIME, 22050.0));
        assertEquals(22050.0, Synth.getFrameRate(), 0.0);
        assertEquals(0, Synth.Terminate());
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.CheckEngineErrors());
    }

    @Test
    public void aRealTimeStartWithoutAStreamFailsCleanly() {
        assertEquals(0, Synth.Initialize());
        int started = Synth.Start(0, 44100.0);
        if (started == 0) assertEquals(0, Synth.Stop());
        assertEquals(0, Synth.Terminate());
        Assume.assumeTrue("this machine has an audio stream", started != 0);
        assertEquals(Synth.ERR_HOST_INIT, started);

        assertEquals(0, Synth.Initialize());
        assertEquals(Synth.ERR_HOST_INIT, Synth.Start(0, 44100.0));
        assertEquals("not started in real time", Synth.ERR_NOT_STARTED, Synth.SleepUntilTick(5));
        assertEquals(0, Synth.getTickCount());
        assertEquals(0, Synth.Terminate());
    }

    @Test
    public void theFrameRateIsTheOneAskedFor() {
        assertEquals(0, Synth.StartEngine(Synth.START_NON_REAL_TIME, 48000.0));
        assertEquals(48000.0, Synth.getFrameRate(), 0.0);
        assertEquals(750.0, Synth.getTickRate(), 0.0);
        assertEquals(0, Synth.StopEngine());
    }

    @Test
    public void nestedStartsShareOneEngine() {
        assertEquals(0, Synth.StartEngine(Synth.START_NON_REAL_TIME, 44100.0));
        int sample = Synth.CreateSample(8, 1);
        assertTrue(sample > 0);
        assertEquals(0, Synth.StartEngine(Synth.START_NON_REAL_TIME, 22050.0));
        assertEquals("the first start fixed the rate", 44100.0, Synth.getFrameRate(), 0.0);
        assertEquals(Synth.ERR_DOUBLE_START, Synth.Start(Synth.START_NON_REAL_TIME | Synth.START_INPUT, 0.0));
        assertEquals("an inner terminate only counts", 0, Synth.StopEngine());
        assertEquals(0, Synth.CheckEngineErrors());
        assertEquals("the sample lives on", 0, Synth.Delete(sample));
        assertEquals(0, Synth.StopEngine());
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.CheckEngineErrors());
    }

    @Test
    public void traceLevelAndDebugSelectors() throws InterruptedException {
        int before = Synth.GetTrace();
        assertEquals(3, Synth.SetTrace(3));
        assertEquals(3, Synth.GetTrace());
        assertEquals(before, Synth.SetTrace(before));

        assertEquals(0, Synth.StartEngine(Synth.START_NON_REAL_TIME, 44100.0));
        int live = Synth.debug(5, 0);
        assertTrue(live > 0);
        assertTrue(Synth.CreateTable(16) > 0);
        assertTrue("a table is allocated", Synth.debug(5, 0) > live);
        assertEquals("the one-int overload", Synth.debug(5, 0), Synth.debug(5));
        assertEquals(0, Synth.debug(3, 7));
        assertEquals(0, Synth.debug(4, 7));
        assertEquals(-1, Synth.debug(99, 0));

        int mine = Synth.debug(2, 0);
        int[] other = new int[1];
        Thread thread = new Thread(() -> other[0] = Synth.debug(2, 0));
        thread.start();
        thread.join();
        assertNotEquals("each Java thread has its own id", mine, other[0]);
        assertEquals(mine, Synth.debug(2, 0));
        assertEquals(0, Synth.Terminate());
    }
}
