package org.tavrolauncher;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.List;

// Started by the launcher with the game's class path: reads the launch script on standard input and starts
// the game in this process once the launcher says "launch". Each class this loads before the game's main
// adds to every game start (read from a jar and verified, still interpreted, it takes a millisecond or more),
// so a standard launch runs on this class, LaunchScript and ScriptException alone; the launcher kind is no
// enum for the same reason.
public final class EntryPoint {
    private static final String LEGACY_LAUNCHER = "org.tavrolauncher.legacy.LegacyLauncher";

    private EntryPoint() {}

    public static void main(String[] args) throws Exception {
        try {
            LaunchScript script = LaunchScript.read(System.in);
            if (script == null) {
                System.out.println("Launch aborted by the launcher.");
                System.exit(0);
                return;
            }
            if (!script.isLegacy())
                runMain(script.mainClass(), script.standardArguments());
            else
                legacyLauncher().launch(script);
        } catch (ScriptException e) {
            System.err.println("Could not start the game: " + e.getMessage());
            System.exit(1);
        }
    }

    // The legacy launcher ships in its own jar, put on the class path only when needed.
    private static GameLauncher legacyLauncher() throws ScriptException {
        try {
            return (GameLauncher) Class.forName(LEGACY_LAUNCHER).newInstance();
        } catch (ClassNotFoundException e) {
            throw new ScriptException("This launch needs NewLaunchLegacy.jar on the class path.");
        } catch (ReflectiveOperationException e) {
            throw new ScriptException("The legacy launcher could not be loaded: " + e);
        }
    }

    // Runs a class's static main in this process, on this thread.
    public static void runMain(String className, List<String> arguments) throws Exception {
        Class<?> mainClass;
        try {
            mainClass = Class.forName(className, true, ClassLoader.getSystemClassLoader());
        } catch (ClassNotFoundException e) {
            throw new ScriptException("The main class " + className + " is not on the class path.");
        }
        Method main;
        try {
            main = mainClass.getMethod("main", String[].class);
        } catch (NoSuchMethodException e) {
            throw new ScriptException("The main class " + className + " has no main method.");
        }
        if (!Modifier.isStatic(main.getModifiers()))
            throw new ScriptException("The main method of " + className + " is not static.");
        try {
            main.invoke(null, (Object) arguments.toArray(new String[0]));
        } catch (Exception e) {
            // Caught as any exception: a catch of the reflection wrapper would load its class before each game.
            if (!(e instanceof InvocationTargetException))
                throw e;
            // The game's own failure, not ours: show its stack trace, not the wrapper.
            Throwable cause = e.getCause();
            if (cause instanceof Exception)
                throw (Exception) cause;
            if (cause instanceof Error)
                throw (Error) cause;
            throw e;
        }
    }
}
