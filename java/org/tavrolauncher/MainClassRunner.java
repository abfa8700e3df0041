package org.tavrolauncher;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.List;

// Runs a class's static main in this process, on this thread.
public final class MainClassRunner {
    private MainClassRunner() {}

    public static void run(String className, List<String> arguments) throws Exception {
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
        } catch (InvocationTargetException e) {
            // The game's own failure, not ours: show its stack trace, not the reflection wrapper.
            Throwable cause = e.getCause();
            if (cause instanceof Exception)
                throw (Exception) cause;
            if (cause instanceof Error)
                throw (Error) cause;
            throw e;
        }
    }
}
