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
