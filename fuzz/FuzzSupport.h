#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared pieces of the fuzz targets: the application object, a private scratch folder, and the way a
// broken property is reported (like a crash, so libFuzzer keeps the input).
namespace Fuzz {

QByteArray bytes(const uint8_t* data, size_t size);
// The input read as UTF-8 text, the way files and messages reach the readers.
QString text(const uint8_t* data, size_t size);

// An empty folder of this process, emptied again on every call.
QString freshScratchFolder();
// Writes an input into a file of that folder; false when it could not.
bool writeInput(const QString& path, const QByteArray& bytes);

[[noreturn]] void fail(const char* property, const QString& detail);

}  // namespace Fuzz

#define FUZZ_CHECK(condition, detail)       \
    do {                                    \
        if (!(condition))                   \
            Fuzz::fail(#condition, detail); \
    } while (false)
