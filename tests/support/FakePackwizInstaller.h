#pragma once

#include "JdkJar.h"

// A stand-in for the packwiz installer's bootstrap jar, built with the JDK at test time. Run with `java -jar`,
// it writes its command line after the java program ("-jar", its own path, then its arguments), one a line,
// to "fake-installer-args.txt" in its working folder, then follows
// "fake-installer-scenario.txt" there line by line:
//   print TEXT        a line on standard output
//   write PATH TEXT   writes TEXT (the rest of the line) to PATH, relative to the working folder
//   delete PATH       removes the file
//   sleep MS          waits
//   ignoreterm        a termination request no longer ends it (only a kill does)
//   exit CODE         ends with that code (0 when the scenario ends without one)
class FakePackwizInstaller : public JdkJar
{
public:
    static constexpr const char* scenarioFile = "fake-installer-scenario.txt";
    static constexpr const char* argumentsFile = "fake-installer-args.txt";

    FakePackwizInstaller();
};
