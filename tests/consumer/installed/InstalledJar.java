import com.quillorn.pelk.Synth;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A Java program with nothing but the installed zorv.jar on its class path:
 * renders a second of silence in non-real-time mode and prints the version
 * and the file the library was mapped from.
 */
public final class InstalledJar {
    private InstalledJar() {}

    public static void main(String[] args) throws Exception {
        if (Synth.StartEngine(Synth.START_NON_REAL_TIME, 44100.0) < 0) {
            throw new IllegalStateException("the engine did not start");
        }
        int tick = Synth.getTickCount() + 689;
        if (Synth.SleepUntilTick(tick) != 0 || Synth.getTickCount() < tick) {
            throw new IllegalStateException("no ticks computed");
        }
        System.out.println("version " + Synth.getVersion());
        if (Synth.StopEngine() != 0) {
            throw new IllegalStateException("allocations left live");
        }
        for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
            if (line.contains("libzorv")) {
                System.out.println("mapped " + line.substring(line.indexOf('/')));
                break;
            }
        }
    }
}
