#pragma once

#include <QObject>
#include <functional>

// Test classes register themselves; one runner per test program runs them by name.
namespace QuillTest {
using Factory = std::function<QObject*()>;
// `needsGui`: a core test class that paints (pixmaps, icons) and so needs a QGuiApplication.
bool registerTestClass(const char* name, Factory factory, bool needsGui);
}  // namespace QuillTest

// Registers a Qt Test class; CTest runs each registered class as its own test. Core test programs run it
// under QCoreApplication, widget test programs under QApplication.
#define QUILL_TEST(Class)                                                         \
    static const bool quillTestRegistered_##Class = QuillTest::registerTestClass( \
        #Class, [] { return new Class; }, false);

// Registers a core test class that needs a QGuiApplication.
#define QUILL_GUI_TEST(Class)                                                     \
    static const bool quillTestRegistered_##Class = QuillTest::registerTestClass( \
        #Class, [] { return new Class; }, true);
