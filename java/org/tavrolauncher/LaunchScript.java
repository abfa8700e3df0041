package org.tavrolauncher;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

// What the launcher wrote on standard input before its final "launch" or "abort" line, and the reading of it.
// The lines are split here and the value checks written out by hand: a reader of characters or a regular
// expression would load and spin up their classes before the game's main.
public final class LaunchScript {

    String mainClass;
    String appletClass;
    String serverAddress;
    String serverPort;
    String worldName;
    final List<String> params = new ArrayList<String>();
    String windowTitle;
    String windowParams;
    String userName;
    String sessionId;
    final Set<String> traits = new HashSet<String>();
    // "standard" or "legacy".
    String kind;

    // Lines read so far, and the last one when it ended the script.
    private int lineNumber;
    private String ending;

    public String mainClass() { return mainClass; }
    public String appletClass() { return appletClass; }
    public List<String> params() { return Collections.unmodifiableList(params); }
    public String windowTitle() { return windowTitle; }
    public String userName() { return userName; }
    public String sessionId() { return sessionId; }
    public boolean isLegacy() { return "legacy".equals(kind); }

    public boolean hasTrait(String trait) { return traits.contains(trait); }

    // True for the "maximized" window; the size fields are then 0.
    public boolean maximized() { return "maximized".equals(windowParams); }

    public int windowWidth() { return windowSize(0); }

    public int windowHeight() { return windowSize(1); }

    private int windowSize(int index) {
        if (windowParams == null || maximized())
            return 0;
        return Integer.parseInt(windowParams.split("x")[index]);
    }

    // The join the launcher asked for, as game arguments: quick play where the game has it.
    public List<String> joinArguments() {
        List<String> arguments = new ArrayList<String>();
        if (serverAddress != null) {
            String port = serverPort == null ? "25565" : serverPort;
            if (hasTrait("feature:is_quick_play_multiplayer")) {
                arguments.add("--quickPlayMultiplayer");
                arguments.add(serverAddress + ":" + port);
            } else {
                arguments.add("--server");
                arguments.add(serverAddress);
                arguments.add("--port");
                arguments.add(port);
            }
        } else if (worldName != null && hasTrait("feature:is_quick_play_singleplayer")) {
            arguments.add("--quickPlaySingleplayer");
            arguments.add(worldName);
        }
        return arguments;
    }

    // The arguments of a game whose main class takes every setting: the parameters, then the window size and
    // the join.
    public List<String> standardArguments() {
        List<String> arguments = new ArrayList<String>(params);
        // A size in the game arguments (a pack's own) wins over the launcher's.
        if (windowWidth() > 0 && !arguments.contains("--width")) {
            arguments.add("--width");
            arguments.add(Integer.toString(windowWidth()));
            arguments.add("--height");
            arguments.add(Integer.toString(windowHeight()));
        }
        arguments.addAll(joinArguments());
        return arguments;
    }

    // Reads "key value" lines until the launcher says "launch" or "abort": the script for "launch", null for
    // "abort". Lines end as a reader of lines ends them: at a line feed, a carriage return or both, or at the
    // end of the input.
    public static LaunchScript read(InputStream input) throws IOException, ScriptException {
        LaunchScript script = new LaunchScript();
        byte[] buffer = new byte[8192];
        byte[] line = new byte[512];
        int length = 0;
        boolean afterCarriageReturn = false;
        for (int read; (read = input.read(buffer)) >= 0;) {
            for (int i = 0; i < read; i++) {
                byte b = buffer[i];
                boolean lineFeedOfReturn = b == '\n' && afterCarriageReturn;
                afterCarriageReturn = b == '\r';
                if (lineFeedOfReturn)
                    continue;
                if (b != '\n' && b != '\r') {
                    if (length == line.length)
                        line = Arrays.copyOf(line, line.length * 2);
                    line[length++] = b;
                    continue;
                }
                if (script.ends(line, length))
                    return script.finished();
                length = 0;
            }
        }
        if (length > 0 && script.ends(line, length))
            return script.finished();
        throw new ScriptException(
            "The launch script ended before \"launch\" or \"abort\" (after " + script.lineNumber + " lines).");
    }

    // Takes one line, the first `length` bytes of `bytes` in UTF-8; true when it ends the script.
    private boolean ends(byte[] bytes, int length) throws ScriptException {
        String line = new String(bytes, 0, length, StandardCharsets.UTF_8);
        lineNumber++;
        if (line.equals("abort") || line.equals("launch")) {
            ending = line;
            return true;
        }
        take(line);
        return false;
    }

    private LaunchScript finished() throws ScriptException {
        if (ending.equals("abort"))
            return null;
        validate();
        return this;
    }

    private void take(String line) throws ScriptException {
        int space = line.indexOf(' ');
        if (space <= 0)
            throw broken("is not a key and a value: \"" + line + "\"");
        String key = line.substring(0, space);
        String value = line.substring(space + 1);
        if (key.equals("mainClass")) {
            mainClass = value;
        } else if (key.equals("appletClass")) {
            appletClass = value;
        } else if (key.equals("serverAddress")) {
            serverAddress = value;
        } else if (key.equals("serverPort")) {
            if (!isNumber(value, 0, value.length(), 5, true) || Integer.parseInt(value) > 65535)
                throw broken("holds the server port \"" + value + "\", which is not a port number");
            serverPort = value;
        } else if (key.equals("worldName")) {
            worldName = value;
        } else if (key.equals("param")) {
            params.add(value);
        } else if (key.equals("windowTitle")) {
            windowTitle = value;
        } else if (key.equals("windowParams")) {
            if (!value.equals("maximized") && !windowSize(value))
                throw broken("holds the window size \"" + value + "\"; expected \"maximized\" or WIDTHxHEIGHT");
            windowParams = value;
        } else if (key.equals("userName")) {
            userName = value;
        } else if (key.equals("sessionId")) {
            sessionId = value;
        } else if (key.equals("traits")) {
            traits.add(value);
        } else if (key.equals("launcher")) {
            if (value.equals("standard") || value.equals("legacy"))
                kind = value;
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

    private void validate() throws ScriptException {
        if (kind == null)
            throw new ScriptException("The launch script does not say which launcher kind to use.");
        if (mainClass == null && (!isLegacy() || appletClass == null))
            throw new ScriptException("The launch script names no main class.");
    }
}
