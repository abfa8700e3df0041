package org.tavrolauncher;

import java.util.ArrayList;
import java.util.List;

// Games whose main class takes every setting as arguments: the window size and the join are added here.
final class StandardLauncher implements GameLauncher {
    @Override
    public void launch(LaunchScript script) throws Exception {
        MainClassRunner.run(script.mainClass(), arguments(script));
    }

    static List<String> arguments(LaunchScript script) {
        List<String> arguments = new ArrayList<String>(script.params());
        // A size in the game arguments (a pack's own) wins over the launcher's.
        if (script.windowWidth() > 0 && !arguments.contains("--width")) {
            arguments.add("--width");
            arguments.add(Integer.toString(script.windowWidth()));
            arguments.add("--height");
            arguments.add(Integer.toString(script.windowHeight()));
        }
        arguments.addAll(script.joinArguments());
        return arguments;
    }
}
