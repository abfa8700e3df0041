/*
 * Carries the source of a small Java program as text and hands it to JdkJar with its class name
 * and jar name. At run time the program records its command line first and only then reads the
 * scenario, so the arguments are on disk even when the scenario ends it early.
 */
#include "FakePackwizInstaller.h"

namespace {
// The two file names in the Java text repeat argumentsFile and scenarioFile of the class, so a
// rename has to change both places. A line is cut into at most three parts: "write a/b.txt two
// words" writes "two words" to "a/b.txt", and such a path cannot hold a space. Unknown commands
// are skipped, and a missing scenario simply exits with 0.
const char* const installerSource = R"(package net.example;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;

public final class FakeInstaller {
    public static void main(String[] args) throws Exception {
        // The whole command line after the java program, "-jar" and the jar's path included.
        String[] all = ProcessHandle.current().info().arguments().orElse(args);
        Files.write(Paths.get("fake-installer-args.txt"), String.join("\n", all).getBytes(StandardCharsets.UTF_8));
        Path scenario = Paths.get("fake-installer-scenario.txt");
        List<String> lines = Files.exists(scenario) ? Files.readAllLines(scenario, StandardCharsets.UTF_8)
                                                    : Arrays.asList();
        for (String line : lines) {
            String[] parts = line.split(" ", 3);
            switch (parts[0]) {
                case "print":
                    System.out.println(line.length() > 6 ? line.substring(6) : "");
                    System.out.flush();
                    break;
                case "write": {
                    Path path = Paths.get(parts[1]);
                    if (path.getParent() != null)
                        Files.createDirectories(path.getParent());
                    Files.write(path, (parts.length > 2 ? parts[2] : "").getBytes(StandardCharsets.UTF_8));
                    break;
                }
                case "delete":
                    Files.deleteIfExists(Paths.get(parts[1]));
                    break;
                case "sleep":
                    Thread.sleep(Long.parseLong(parts[1]));
                    break;
                case "ignoreterm":
                    // The runtime does not end before its shutdown hooks have: this one outlasts the test.
                    Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                        try {
                            Thread.sleep(60000);
                        } catch (InterruptedException e) {
                        }
                    }));
                    break;
                case "exit":
                    System.exit(Integer.parseInt(parts[1]));
                    break;
                default:
                    break;
            }
        }
        System.exit(0);
    }
}
)";
}  // namespace

// The first entry has to match the package and class that the Java text declares.
FakePackwizInstaller::FakePackwizInstaller()
    : JdkJar({"net.example.FakeInstaller", installerSource, "11", "fake-installer.jar", true})
{}
