package com.quillorn.pelk;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * Loads libzorv.so for {@link Synth}: from the folder that the system property
 * {@code zorv.library.path} names, else from the library path, else from the
 * copy that the library jar carries for this operating system and processor.
 */
final class NativeLibrary {
    /** Where the library jar keeps libzorv.so, one folder per platform. */
    static final String BUNDLED_FOLDER = "/com/quillorn/pelk/native/";

    private NativeLibrary() {}

    static void load() {
        String folder = System.getProperty(Synth.LIBRARY_PATH_PROPERTY);
        if (folder != null && !folder.isEmpty()) {
            System.load(new File(folder, System.mapLibraryName("zorv")).getAbsolutePath());
        } else {
            try {
                System.loadLibrary("zorv");
            } catch (UnsatisfiedLinkError notOnPath) {
                loadBundled(notOnPath);
            }
        }
    }

    /**
     * The jar's resource holding libzorv.so for an operating system and a
     * processor as the JVM names them ({@code os.name}, {@code os.arch}), or
     * null where the jar carries none.
     */
    static String bundledResource(String osName, String arch) {
        if (!osName.startsWith("Linux")) {
            return null;
        }
        switch (arch) {
            case "amd64":
            case "x86_64":
                return BUNDLED_FOLDER + "linux-x86_64/libzorv.so";
            case "aarch64":
            case "arm64":
                return BUNDLED_FOLDER + "linux-aarch64/libzorv.so";
            default:
                return null;
        }
    }

    /** Loads the jar's own copy of the library, or throws what the library path reported. */
    private static void loadBundled(UnsatisfiedLinkError notOnPath) {
        String resource = bundledResource(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
        try (InputStream bundled = resource != null ? NativeLibrary.class.getResourceAsStream(resource) : null) {
            if (bundled == null) {
                throw notOnPath;
            }
            Path copy = Files.createTempFile("libzorv", ".so");
            copy.toFile().deleteOnExit();
            Files.copy(bundled, copy, StandardCopyOption.REPLACE_EXISTING);
            System.load(copy.toAbsolutePath().toString());
        } catch (IOException e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError("libzorv.so could not be unpacked from the jar: " + e);
            error.addSuppressed(notOnPath);
            throw error;
        }
    }
}
