#pragma once

#include "JdkJar.h"

// A tiny game built with the JDK at test time: with "--stamp" its main class net.example.FakeGame first writes
// the wall-clock time in ms to "fake-game-stamp.txt" in its working folder; it prints one line
// "FAKE GAME " + its arguments joined by "|" and, after "--say-user NAME", two lines naming that player;
// with "--record-args" it writes its arguments, one a line, to "fake-game-args.txt" in its working folder;
// then it exits with the code after "--exit" (0 without one), or first sleeps for a minute at "--wait".
class FakeGameJar : public JdkJar
{
public:
    static constexpr const char* mainClass = "net.example.FakeGame";

    FakeGameJar();
};
