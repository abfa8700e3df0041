package org.tavrolauncher;

import java.io.BufferedReader;
import java.io.IOException;

// Reads "key value" lines until the launcher says "launch" or "abort". The value checks are written out by hand:
// a regular expression would load and spin up its classes before the game's main.
final class ScriptReader {
    private final BufferedReader input;
    private int lineNumber;

    ScriptReader(BufferedReader input) {
        this.input = input;
    }

    // The script when the launcher said "launch", null when it said "abort".
    LaunchScript read() throws IOException, ScriptException {
        LaunchScript script = new LaunchScript();
        String line;
        while ((line = input.readLine()) != null) {
            lineNumber++;
            if (line.equals("abort"))
                return null;
            if (line.equals("launch")) {
                validate(script);
                return script;
            }
            take(script, line);
        }
        throw new ScriptException("The launch script ended before \"launch\" or \"abort\" (after " + lineNumber + " lines).");
    }

    private void take(LaunchScript script, String line) throws ScriptException {
        int space = line.indexOf(' ');
        if (space <= 0)
            throw broken("is not a key and a value: \"" + line + "\"");
        String key = line.substring(0, space);
        String value = line.substring(space + 1);
        if (key.equals("mainClass")) {
            script.mainClass = value;
        } else if (key.equals("appletClass")) {
            script.appletClass = value;
        } else if (key.equals("serverAddress")) {
            script.serverAddress = value;
        } else if (key.equals("serverPort")) {
            if (!isNumber(value, 0, value.length(), 5, true) || Integer.parseInt(value) > 65535)
                throw broken("holds the server port \"" + value + "\", which is not a port number");
            script.serverPort = value;
        } else if (key.equals("worldName")) {
            script.worldName = value;
        } else if (key.equals("param")) {
            script.params.add(value);
        } else if (key.equals("windowTitle")) {
            script.windowTitle = value;
        } else if (key.equals("windowParams")) {
            if (!value.equals("maximized") && !windowSize(value))
                throw broken("holds the window size \"" + value + "\"; expected \"maximized\" or WIDTHxHEIGHT");
            script.windowParams = value;
        } else if (key.equals("userName")) {
            script.userName = value;
        } else if (key.equals("sessionId")) {
            script.sessionId = value;
        } else if (key.equals("traits")) {
            script.traits.add(value);
        } else if (key.equals("launcher")) {
            if (value.equals("standard"))
                script.kind = LaunchScript.Kind.STANDARD;
            else if (value.equals("legacy"))
                script.kind = LaunchScript.Kind.LEGACY;
            else
                throw broken("names the launcher kind \"" + value + "\"; expected \"standard\" or \"legacy\"");
        }
        // Other keys describe the launcher and the instance; the game does not need them.
    }

    // WIDTHxHEIGHT, each 1-6 digits without a leading zero.
    private static boolean windowSize(String value) {
        int x = value.indexOf('x');
        return x > 0 && isNumber(value, 0, x, 6, false) && isNumber(value, x + 1, value.length(), 6, false);
    }

    // 1 to maxDigits ASCII digits in value[from, to); a leading zero only where it may lead.
    private static boolean isNumber(String value, int from, int to, int maxDigits, boolean mayLeadWithZero) {
        int length = to - from;
        if (length < 1 || length > maxDigits || (!mayLeadWithZero && value.charAt(from) == '0'))
            return false;
        for (int i = from; i < to; i++) {
            char c = value.charAt(i);
            if (c < '0' || c > '9')
                return false;
        }
        return true;
    }

    private ScriptException broken(String what) {
        return new ScriptException("Line " + lineNumber + " of the launch script " + what + ".");
    }

    private static void validate(LaunchScript script) throws ScriptException {
        if (script.kind == null)
            throw new ScriptException("The launch script does not say which launcher kind to use.");
        if (script.mainClass == null && (script.kind != LaunchScript.Kind.LEGACY || script.appletClass == null))
            throw new ScriptException("The launch script names no main class.");
    }
}
