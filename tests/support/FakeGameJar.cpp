/*
 * Holds the Java source of the fake game and hands it to JdkJar, together with the main class that
 * the source defines.
 */
#include "FakeGameJar.h"

namespace {
// The package and class here must match FakeGameJar::mainClass. Arguments are scanned in order,
// and "--exit" only stores its code, so a later one wins and the output is still flushed before
// exit. For example, "--say-user Alex --exit 3" prints the joined line, then two user lines that
// differ in letter case, and ends with 3. An "--exit" without a value after it leaves the code at
// 0.
const char* const source = R"(package net.example;

public final class FakeGame {
    public static void main(String[] args) throws Exception {
        if (java.util.Arrays.asList(args).contains("--stamp"))
            java.nio.file.Files.write(java.nio.file.Paths.get("fake-game-stamp.txt"),
                                      Long.toString(System.currentTimeMillis()).getBytes("UTF-8"));
        System.out.println("FAKE GAME " + String.join("|", args));
        if (java.util.Arrays.asList(args).contains("--record-args"))
            java.nio.file.Files.write(java.nio.file.Paths.get("fake-game-args.txt"),
                                      String.join("\n", args).getBytes("UTF-8"));
        int exitCode = 0;
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--wait"))
                Thread.sleep(60000);
            if (args[i].equals("--exit") && i + 1 < args.length)
                exitCode = Integer.parseInt(args[i + 1]);
            if (args[i].equals("--say-user") && i + 1 < args.length) {
                System.out.println("Setting user: " + args[i + 1]);
                System.out.println("setting USER: " + args[i + 1]);
            }
        }
        System.out.flush();
        System.exit(exitCode);
    }
}
)";
}  // namespace

FakeGameJar::FakeGameJar() : JdkJar({mainClass, source, "8", "fake-game.jar", false}) {}
