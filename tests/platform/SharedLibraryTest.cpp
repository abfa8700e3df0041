/*
 * Checks loading a system library at run time, first function by function through SharedLibrary,
 * then as a whole table through openFunctionTable, which takes a type with a bind method. The C
 * library serves as the one that is present, and made-up names stand for a missing function and a
 * missing library.
 */
#include <QRegularExpression>
#include <QTest>
#include <cstring>

#include "TestRegistry.h"
#include "platform/SharedLibrary.h"

namespace {
// A table of the C library's functions, one of which may be a name it does not export.
template <bool WithMissing>
struct CLibraryTable
{
    // decltype takes the pointer type from the header's declaration, so the signature cannot drift
    // from the real one.
    decltype(&::strlen) length = nullptr;
    decltype(&::strlen) missing = nullptr;

    // With WithMissing false the second lookup is skipped and bind succeeds on strlen alone. With
    // it true, strlen is found first and the unknown name then makes bind fail, which gives a
    // table that is only partly filled.
    bool bind(Platform::SharedLibrary& library)
    {
        return library.resolve(length, "strlen") && (!WithMissing || library.resolve(missing, "no_such_function"));
    }
};
}  // namespace

class SharedLibraryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolvesFunctionsOfAnOpenedLibrary()
    {
        Platform::SharedLibrary library = Platform::SharedLibrary::open("libc.so.6");
        QVERIFY2(library.isOpen(), qPrintable(library.error()));
        decltype(&::strlen) length = nullptr;
        QVERIFY(library.resolve(length, "strlen"));
        QCOMPARE(length("quillmere"), size_t(9));

        // Starts out non-null on purpose: the check for null below then proves that a failed
        // lookup clears the pointer.
        decltype(&::strlen) missing = &::strlen;
        QVERIFY(!library.resolve(missing, "no_such_function"));
        QVERIFY(!missing);
        QCOMPARE(library.error(), QString("libc.so.6 has no function no_such_function"));
    }

    void aMissingLibraryTellsWhy()
    {
        Platform::SharedLibrary library = Platform::SharedLibrary::open("libquillmere-missing.so.1");
        QVERIFY(!library.isOpen());
        QVERIFY2(library.error().contains("libquillmere-missing.so.1"), qPrintable(library.error()));
        // The same holds when the library itself never opened, even for a name that exists
        // elsewhere.
        decltype(&::strlen) length = &::strlen;
        QVERIFY(!library.resolve(length, "strlen"));
        QVERIFY(!length);
    }

    // A table is whole or not at all: one missing function leaves none of it usable.
    void aTableIsOpenedWhole()
    {
        const auto whole = Platform::openFunctionTable<CLibraryTable<false>>("libc.so.6");
        QVERIFY(whole);
        QCOMPARE(whole->length("abc"), size_t(3));

        // The expected message must be announced before the call that logs it, and the test fails
        // if it does not arrive.
        QTest::ignoreMessage(QtWarningMsg,
                             "A system library is not available: libc.so.6 has no function no_such_function");
        QVERIFY(!Platform::openFunctionTable<CLibraryTable<true>>("libc.so.6"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^A system library is not available: .*libquillmere-missing"));
        QVERIFY(!Platform::openFunctionTable<CLibraryTable<false>>("libquillmere-missing.so.1"));
    }
};

QUILL_TEST(SharedLibraryTest)
#include "SharedLibraryTest.moc"
