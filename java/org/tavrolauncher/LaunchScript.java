package org.tavrolauncher;

import java.util.ArrayList;
import java.util.Collections;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

// What the launcher wrote on standard input before its final "launch" or "abort" line.
public final class LaunchScript {
    public enum Kind { STANDARD, LEGACY }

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
    Kind kind;

    public String mainClass() { return mainClass; }
    public String appletClass() { return appletClass; }
    public List<String> params() { return Collections.unmodifiableList(params); }
    public String windowTitle() { return windowTitle; }
    public String userName() { return userName; }
    public String sessionId() { return sessionId; }
    public Kind kind() { return kind; }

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
}
