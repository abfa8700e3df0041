package org.tavrolauncher;

// One way of starting the game once the launcher said "launch".
public interface GameLauncher {
    void launch(LaunchScript script) throws Exception;
}
