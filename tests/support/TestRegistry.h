#pragma once

#include <QObject>
#include <functional>

// Test classes register themselves; one runner per test program runs them by name.
namespace QuillTest {
using Factory = std::function<QObject*()>;
bool registerTestClass(const char* name, Factory factory);
}  // namespace QuillTest

// Registers a Qt Test class; CTest runs each registered class as its own test.
#define QUILL_TEST(Class) \
    static const bool quillTestRegistered_##Class = QuillTest::registerTestClass(#Class, [] { return new Class; });
