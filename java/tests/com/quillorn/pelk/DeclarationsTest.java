package com.quillorn.pelk;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.Test;

/**
 * What Synth declares: every native method is bound to an entry point of the
 * library, and the numbers are those of the C header (status codes, start
 * flags, segment flags, unit type ids and port ids, each under the header's
 * name without its ZORV_ prefix; the header's path is the system property
 * zorv.header).
 */
public class DeclarationsTest {
    private static final Pattern DEFINE = Pattern.compile(
        "^#define ZORV_((?:OK|WARN_\\w+|ERR_\\w+|START_\\w+|QUEUE_\\w+|UNIT_\\w+|PORT_\\w+))\\s+\\(?(-?(?:0x)?[0-9a-fA-F]+)\\)?");

    private static Map<String, Integer> headerConstants() throws IOException {
        Map<String, Integer> constants = new TreeMap<>();
        for (String line : Files.readAllLines(Paths.get(System.getProperty("zorv.header")))) {
            Matcher m = DEFINE.matcher(line);
            if (!m.find()) continue;
            String value = m.group(2);
            boolean negative = value.startsWith("-");
            String digits = negative ? value.substring(1) : value;
            int number = digits.startsWith("0x") ? Integer.parseInt(digits.substring(2), 16) : Integer.parseInt(digits);
            constants.put(m.group(1), negative ? -number : number);
        }
        return constants;
    }

    private static Map<String, Integer> synthConstants() throws IllegalAccessException {
        Map<String, Integer> constants = new TreeMap<>();
        for (Field field : Synth.class.getDeclaredFields()) {
            int modifiers = field.getModifiers();
            if (field.getType() == int.class && Modifier.isStatic(modifiers) && Modifier.isFinal(modifiers)
                && Modifier.isPublic(modifiers)) {
                constants.put(field.getName(), field.getInt(null));
            }
        }
        return constants;
    }

    @Test
    public void synthHasTheHeadersNumbersAndNoOthers() throws Exception {
        Map<String, Integer> header = headerConstants();
        assertEquals("unit kinds in the header", 56, header.keySet().stream().filter(n -> n.startsWith("UNIT_")).count());
        assertEquals("port ids in the header", 38, header.keySet().stream().filter(n -> n.startsWith("PORT_")).count());
        assertTrue(header.containsKey("ERR_EMPTY_CIRCUIT") && header.containsKey("QUEUE_AUTO_STOP"));
        assertEquals(header, synthConstants());
    }

    @Test
    public void signalTypesHaveTheHeadersNumbers() throws Exception {
        Pattern signal = Pattern.compile("^#define ZORV_SIGNAL_(\\w+) (\\d+)");
        Map<String, Integer> header = new TreeMap<>();
        for (String line : Files.readAllLines(Paths.get(System.getProperty("zorv.header")))) {
            Matcher m = signal.matcher(line);
            if (m.find()) header.put(m.group(1), Integer.parseInt(m.group(2)));
        }
        Map<String, Integer> declared = new TreeMap<>();
        for (Field field : SignalTypes.class.getDeclaredFields()) {
            if (field.getType() == int.class && Modifier.isPublic(field.getModifiers())) {
                declared.put(field.getName(), field.getInt(null));
            }
        }
        assertEquals("signal types in the header", 8, header.size());
        assertEquals(header, declared);
    }

    /** Zeros and no arrays; the start methods ask for non-real-time mode. */
    private static Object[] quietArguments(Method method) {
        Class<?>[] types = method.getParameterTypes();
        Object[] arguments = new Object[types.length];
        for (int i = 0; i < types.length; i++) {
            if (types[i] == int.class) arguments[i] = 0;
            else if (types[i] == double.class) arguments[i] = 0.0;
        }
        if (method.getName().startsWith("Start") && types.length == 2) arguments[0] = Synth.START_NON_REAL_TIME;
        return arguments;
    }

    /**
     * Calls each native method once on an engine that is not initialised, so
     * that the JVM binds it (an unbound one throws UnsatisfiedLinkError);
     * the two that initialise are followed by Terminate.
     */
    @Test
    public void everyNativeMethodIsBoundToTheLibrary() throws Exception {
        List<String> bound = new ArrayList<>();
        for (Method method : Synth.class.getDeclaredMethods()) {
            if (!Modifier.isNative(method.getModifiers())) continue;
            assertTrue(method.getName(), Modifier.isStatic(method.getModifiers()));
            method.invoke(null, quietArguments(method));
            if (method.getName().equals("Initialize") || method.getName().equals("StartEngine")) {
                assertEquals(method.getName(), 0, Synth.Terminate());
            }
            bound.add(method.getName());
        }
        assertEquals(bound.toString(), 52, bound.size());
        assertEquals(Synth.ERR_NOT_INITIALIZED, Synth.CheckEngineErrors());
    }

    @Test
    public void everyUnitKindCanBeCreated() throws Exception {
        assertEquals(0, Synth.StartEngine(Synth.START_NON_REAL_TIME, 44100.0));
        try {
            for (Map.Entry<String, Integer> kind : synthConstants().entrySet()) {
                if (!kind.getKey().startsWith("UNIT_")) continue;
                int token = Synth.CreateUnit(kind.getValue(), 0, 16);
                assertTrue(kind.getKey() + " gave " + token, token > 0);
                assertEquals(0, Synth.Delete(token));
            }
        } finally {
            assertEquals("allocations left live", 0, Synth.Terminate());
        }
    }
}
