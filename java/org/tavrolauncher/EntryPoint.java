package org.tavrolauncher;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.Charset;

// Started by the launcher with the game's class path: reads the launch script on standard input and starts
// the game in this process once the launcher says "launch".
public final class EntryPoint {
    private static final String LEGACY_LAUNCHER = "org.tavrolauncher.legacy.LegacyLauncher";

    private EntryPoint() {}

    public static void main(String[] args) throws Exception {
        try {
            BufferedReader input = new BufferedReader(new InputStreamReader(System.in, Charset.forName("UTF-8")));
            LaunchScript script = new ScriptReader(input).read();
            if (script == null) {
                System.out.println("Launch aborted by the launcher.");
                System.exit(0);
                return;
            }
            launcherFor(script).launch(script);
        } catch (ScriptException e) {
            System.err.println("Could not start the game: " + e.getMessage());
            System.exit(1);
        }
    }

    static GameLauncher launcherFor(LaunchScript script) throws ScriptException {
        // The legacy launcher ships in its own jar, put on the class path only when needed.
        if (script.kind() == LaunchScript.Kind.STANDARD)
            return new StandardLauncher();
        try {
            return (GameLauncher) Class.forName(LEGACY_LAUNCHER).newInstance();
        } catch (ClassNotFoundException e) {
            throw new ScriptException("This launch needs NewLaunchLegacy.jar on the class path.");
        } catch (ReflectiveOperationException e) {
            throw new ScriptException("The legacy launcher could not be loaded: " + e);
        }
    }
}
