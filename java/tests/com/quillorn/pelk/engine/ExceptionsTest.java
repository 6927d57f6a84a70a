package com.quillorn.pelk.engine;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.fail;

import com.quillorn.pelk.Synth;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** A refused call names the engine's code and text, the call, the kind and the port. */
public class ExceptionsTest {
    private Engine engine;

    @Before
    public void start() {
        engine = Engine.startNonRealTime(44100.0);
    }

    @After
    public void stop() {
        engine.close();
        assertEquals("allocations left live", 0, engine.leakedAllocations());
    }

    private static ZorvException thrown(Runnable call) {
        try {
            call.run();
        } catch (ZorvException e) {
            return e;
        }
        throw new AssertionError("no exception");
    }

    @Test
    public void aRefusedCallNamesWhatWasCalled() {
        Unit sine = engine.unit(Kind.WAVE_SINE);
        Unit pan = engine.unit(Kind.MIX_PAN);
        ZorvException e = thrown(() -> sine.set(Port.DAMPING, 0.5));
        assertEquals(Synth.ERR_NOT_FOUND, e.code());
        assertEquals("Named thing not found.", e.engineText());
        assertEquals("SetPort(WAVE_SINE.DAMPING[0])", e.call());
        assertSame(Kind.WAVE_SINE, e.kind());
        assertSame(Port.DAMPING, e.port());
        assertEquals("SetPort(WAVE_SINE.DAMPING[0]) failed: -87 Named thing not found.", e.getMessage());

        e = thrown(() -> pan.get(Port.OUTPUT, 2));
        assertEquals(Synth.ERR_INVALID_PARTNUM, e.code());
        assertEquals("GetPort(MIX_PAN.OUTPUT[2])", e.call());
        assertSame(Port.OUTPUT, e.port());

        e = thrown(() -> sine.connect(Port.OUTPUT, 0, pan, Port.OUTPUT, 0));
        assertEquals(Synth.ERR_INVALID_PORT_TYPE, e.code());
        assertEquals("ConnectUnits(WAVE_SINE.OUTPUT[0] to MIX_PAN.OUTPUT[0])", e.call());
        assertSame(Kind.WAVE_SINE, e.kind());

        e = thrown(() -> engine.unit(Kind.DELAY_FIXED, 0));
        assertEquals(Synth.ERR_OUT_OF_RANGE, e.code());
        assertEquals("CreateUnit(DELAY_FIXED)", e.call());
        assertSame(Kind.DELAY_FIXED, e.kind());
        assertNull(e.port());

        e = thrown(() -> engine.sample(-1, 2));
        assertEquals("CreateSample", e.call());
        assertNull(e.kind());
    }

    @Test
    public void checkPassesSuccessesThroughAndTextsAreTheEngines() {
        assertEquals(7, ZorvException.check(7, "a count"));
        assertEquals(0, ZorvException.check(0, "nothing"));
        assertEquals("Invalid token.", ZorvException.text(Synth.ERR_INVALID_TOKEN));
        assertEquals("Internal error #1. Please notify the Zorv project maintainers.",
                     ZorvException.text(Synth.ERR_INTERNAL));
        ZorvException e = thrown(() -> ZorvException.check(Synth.Delete(0x12345), "Delete"));
        assertEquals("Delete failed: -98 Invalid token.", e.getMessage());
    }

    // A stopped stream's exception says what happened and what to do; a post
    // given up in a stall names the stopped stream too. Other codes add nothing.
    @Test
    public void aStoppedStreamSaysWhatHappenedAndWhatToDo() {
        assertEquals("Audio stream stopped.", ZorvException.text(Synth.ERR_STREAM_STOPPED));
        ZorvException e = thrown(() -> ZorvException.check(Synth.ERR_STREAM_STOPPED, "SleepUntilTick"));
        String message = e.getMessage();
        assertEquals(true, message.startsWith("SleepUntilTick failed: -63 Audio stream stopped. "));
        assertEquals(message, true, message.contains("went away or is frozen"));
        assertEquals(message, true, message.contains("start it again once the audio server runs"));
        String mutex = new ZorvException(Synth.ERR_HOST_MUTEX, "SetPortAt", null, null).getMessage();
        assertEquals(mutex, true, mutex.startsWith("SetPortAt failed: -80 Host mutex failed. (In real time: "));
        assertEquals(mutex, true, mutex.contains("Synth.ERR_STREAM_STOPPED"));
        assertEquals("", ZorvException.advice(Synth.ERR_INVALID_TOKEN));
    }

    @Test
    public void onlyOneEngineIsOpenAtATime() {
        try {
            Engine.startNonRealTime(44100.0);
            fail("a second engine started");
        } catch (IllegalStateException expected) {
            // the library holds one engine
        }
        assertEquals(0, Synth.getTickCount());
    }
}
