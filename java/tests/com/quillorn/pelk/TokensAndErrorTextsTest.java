package com.quillorn.pelk;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import org.junit.Test;

/** Tokens of things, the object count, and the error texts copied into byte arrays. */
public class TokensAndErrorTextsTest extends EngineCase {
    private static final byte UNTOUCHED = '#';

    /**
     * The synthesis side gives deleted records back at its next tick, and the
     * next call frees them; the record given back last stays until another
     * one follows it, so a port value (its command comes back too) follows.
     */
    private static void freeWhatWasDeleted(int helper) {
        assertEquals(0, Synth.SetPort(helper, Synth.PORT_FREQUENCY, 0, 100.0));
        runTicks(1);
        assertEquals(0, Synth.CheckEngineErrors());
    }

    @Test
    public void thingsAreCountedAndTheirTokensDieWithThem() {
        int helper = unit(Synth.UNIT_WAVE_SINE);
        int count = Synth.getObjectCount();
        int sample = Synth.CreateSample(100, 2);
        int envelope = Synth.CreateEnvelope(4);
        int table = Synth.CreateTable(8);
        int unit = unit(Synth.UNIT_WAVE_SINE);
        for (int token : new int[] {sample, envelope, table, unit}) assertTrue("token " + token, token > 0);
        assertEquals(count + 4, Synth.getObjectCount());

        assertEquals(0, Synth.Delete(sample));
        assertEquals("a deleted token is invalid at once", Synth.ERR_INVALID_TOKEN, Synth.Delete(sample));
        assertEquals("counted until the synthesis side lets go", count + 4, Synth.getObjectCount());
        freeWhatWasDeleted(helper);
        assertEquals(count + 3, Synth.getObjectCount());
        int again = Synth.CreateSample(100, 2);
        assertNotEquals("a new thing never gets an old token", sample, again);
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.WriteSample(sample, 0, 1, new short[2], 0, 2));

        for (int token : new int[] {again, envelope, table, unit}) assertEquals(0, Synth.Delete(token));
        freeWhatWasDeleted(helper);
        assertEquals(count, Synth.getObjectCount());
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.Delete(0x12345));
        assertEquals(Synth.ERR_INVALID_TOKEN, Synth.StartUnit(table + 1));
    }

    /** ErrorCodeToText(code, new byte[arrayLength], size): its result and the bytes it leaves. */
    private static final Object[][] TEXT_CASES = {
        // code, array length, size, result, text copied
        {Synth.ERR_INVALID_TOKEN, 20, 20, 14, "Invalid token."},
        {Synth.ERR_INVALID_TOKEN, 5, 5, 4, "Inva"},
        {Synth.ERR_INVALID_TOKEN, 15, 15, 14, "Invalid token."},
        {Synth.ERR_INVALID_TOKEN, 14, 14, 13, "Invalid token"},
        {Synth.ERR_INVALID_TOKEN, 20, 3, 14, "Invalid token."},  // the array's length is the capacity
        {Synth.ERR_INVALID_TOKEN, 20, -5, 14, "Invalid token."},
        {Synth.ERR_INVALID_TOKEN, 1, 1, 0, ""},
        {Synth.ERR_INVALID_TOKEN, 0, 0, 0, ""},
        {Synth.ERR_EMPTY_CIRCUIT, 100, 100, 34, "Circuit cannot have zero subunits."},
        {Synth.ERR_INVALID_TOKEN, 20, 21, Synth.ERR_OUT_OF_RANGE, ""},
        {Synth.ERR_INVALID_TOKEN, 0, 1, Synth.ERR_OUT_OF_RANGE, ""},
    };

    @Test
    public void errorTextsAreCopiedWithinTheArray() {
        for (Object[] c : TEXT_CASES) {
            int code = (Integer) c[0];
            int length = (Integer) c[1];
            int size = (Integer) c[2];
            String expected = (String) c[4];
            String label = "ErrorCodeToText(" + code + ", byte[" + length + "], " + size + ")";
            byte[] text = new byte[length];
            Arrays.fill(text, UNTOUCHED);
            assertEquals(label, (int) (Integer) c[3], Synth.ErrorCodeToText(code, text, size));
            byte[] wanted = new byte[length];
            Arrays.fill(wanted, UNTOUCHED);
            byte[] copied = expected.getBytes(StandardCharsets.US_ASCII);
            System.arraycopy(copied, 0, wanted, 0, copied.length);
            assertArrayEquals(label, wanted, text);
        }
        assertEquals("no array", Synth.ERR_OUT_OF_RANGE, Synth.ErrorCodeToText(Synth.ERR_INVALID_TOKEN, null, 0));
    }
}
