#pragma once

#include <QString>
#include <optional>

namespace Platform {

// A system library opened while the program runs, by the file name it is installed under. It stays loaded to
// the process's end, so what it hands out stays valid.
class SharedLibrary final
{
public:
    // Opens the library; a library the process already holds is not loaded again.
    static SharedLibrary open(const char* fileName);

    bool isOpen() const { return m_handle != nullptr; }
    // Why it could not be opened, or which function it lacked.
    QString error() const { return m_error; }

    // Points `function` at the library's exported function of that name; false, with the error set, when
    // it has none.
    template <typename Function>
    bool resolve(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

private:
    void* symbol(const char* name);

    QString m_fileName;
    void* m_handle = nullptr;
    QString m_error;
};

void logUnavailableLibrary(const SharedLibrary& library);

// Opens the library and fills a table of its functions through the table's `bind(SharedLibrary&)`; nothing
// when the library cannot be opened or lacks one of them, which is logged.
template <typename Table>
std::optional<Table> openFunctionTable(const char* fileName)
{
    SharedLibrary library = SharedLibrary::open(fileName);
    Table table;
    if (library.isOpen() && table.bind(library))
        return table;
    logUnavailableLibrary(library);
    return std::nullopt;
}

}  // namespace Platform

// A table of a library's functions, declared in the library's namespace: a struct `Functions` with a pointer
// member per function named as the function; `functions()` opens the library once, from any thread, and
// answers null when it cannot be opened or lacks one of them; `loaded()` is for code that only runs after
// `functions()` answered. `list` is an X-macro naming the functions.
#define QUILL_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
#define QUILL_DECLARE_FUNCTION_TABLE(list)           \
    struct Functions                                 \
    {                                                \
        bool bind(Platform::SharedLibrary& library); \
        list(QUILL_FUNCTION_POINTER)                 \
    };                                               \
    const Functions* functions();                    \
    inline const Functions& loaded()                 \
    {                                                \
        return *functions();                         \
    }
#define QUILL_FUNCTION_RESOLVED(name) &&library.resolve(name, #name)
#define QUILL_DEFINE_FUNCTION_TABLE(list, fileName)                                                      \
    bool Functions::bind(Platform::SharedLibrary& library)                                               \
    {                                                                                                    \
        return true list(QUILL_FUNCTION_RESOLVED);                                                       \
    }                                                                                                    \
    const Functions* functions()                                                                         \
    {                                                                                                    \
        static const std::optional<Functions> opened = Platform::openFunctionTable<Functions>(fileName); \
        return opened ? &*opened : nullptr;                                                              \
    }
