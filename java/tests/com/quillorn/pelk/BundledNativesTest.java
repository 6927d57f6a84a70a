package com.quillorn.pelk;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import org.junit.Test;

/**
 * The library jar named by the system property {@code zorv.jar} carries
 * libzorv.so for exactly the platforms {@code zorv.jar.platforms} lists, each
 * a 64-bit shared library for its processor, and the loader picks the one
 * for the JVM's {@code os.arch}. No library is loaded.
 */
public class BundledNativesTest {
    private static final String FOLDER = NativeLibrary.BUNDLED_FOLDER.substring(1);

    /** The ELF machine number of each platform's processor. */
    private static final Map<String, Integer> MACHINES = Map.of("linux-x86_64", 62, "linux-aarch64", 183);

    /** Platform folder to the ELF header's first 20 bytes. */
    private static Map<String, byte[]> bundledHeaders() throws IOException {
        Map<String, byte[]> headers = new TreeMap<>();
        try (JarFile jar = new JarFile(System.getProperty("zorv.jar"))) {
            for (JarEntry entry : jar.stream().toList()) {
                String name = entry.getName();
                if (!name.startsWith(FOLDER) || entry.isDirectory()) {
                    continue;
                }
                String[] parts = name.substring(FOLDER.length()).split("/");
                assertEquals("one library per platform folder: " + name, 2, parts.length);
                assertEquals("libzorv.so", parts[1]);
                try (InputStream in = jar.getInputStream(entry)) {
                    headers.put(parts[0], in.readNBytes(20));
                }
            }
        }
        return headers;
    }

    @Test
    public void jarCarriesALibraryForEachPlatformBuiltForItsProcessor() throws IOException {
        Map<String, byte[]> headers = bundledHeaders();
        TreeSet<String> expected = new TreeSet<>(Arrays.asList(System.getProperty("zorv.jar.platforms").split(",")));
        assertEquals(expected, headers.keySet());
        for (Map.Entry<String, byte[]> e : headers.entrySet()) {
            byte[] h = e.getValue();
            assertEquals(e.getKey(), 20, h.length);
            assertTrue(e.getKey() + ": an ELF file", h[0] == 0x7f && h[1] == 'E' && h[2] == 'L' && h[3] == 'F');
            assertEquals(e.getKey() + ": 64-bit", 2, h[4]);
            assertEquals(e.getKey() + ": little-endian", 1, h[5]);
            assertEquals(e.getKey() + ": a shared object", 3, (h[16] & 0xff) | (h[17] & 0xff) << 8);
            int machine = (h[18] & 0xff) | (h[19] & 0xff) << 8;
            assertEquals(e.getKey() + ": its processor", MACHINES.get(e.getKey()), Integer.valueOf(machine));
        }
    }

    @Test
    public void loaderPicksThePlatformByOsArch() {
        String x86 = NativeLibrary.BUNDLED_FOLDER + "linux-x86_64/libzorv.so";
        String arm = NativeLibrary.BUNDLED_FOLDER + "linux-aarch64/libzorv.so";
        assertEquals(x86, NativeLibrary.bundledResource("Linux", "amd64"));
        assertEquals(x86, NativeLibrary.bundledResource("Linux", "x86_64"));
        assertEquals(arm, NativeLibrary.bundledResource("Linux", "aarch64"));
        assertEquals(arm, NativeLibrary.bundledResource("Linux", "arm64"));
        assertNull(NativeLibrary.bundledResource("Linux", "arm"));
        assertNull(NativeLibrary.bundledResource("Linux", "x86"));
        assertNull(NativeLibrary.bundledResource("Linux", "riscv64"));
        assertNull(NativeLibrary.bundledResource("Mac OS X", "aarch64"));
        assertNull(NativeLibrary.bundledResource("Windows 11", "amd64"));
    }

    @Test
    public void thisJvmsChoiceIsInTheJarWhenItsPlatformIsBundled() throws IOException {
        String chosen = NativeLibrary.bundledResource(System.getProperty("os.name"), System.getProperty("os.arch"));
        assertNotNull("a JVM on a bundled platform runs this test", chosen);
        String platform = chosen.substring(NativeLibrary.BUNDLED_FOLDER.length(), chosen.lastIndexOf('/'));
        if (bundledHeaders().containsKey(platform)) {
            try (JarFile jar = new JarFile(System.getProperty("zorv.jar"))) {
                assertNotNull(chosen, jar.getEntry(chosen.substring(1)));
            }
        }
    }
}
