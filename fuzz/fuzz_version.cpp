// Version ordering: sorting needs a strict weak ordering, so three versions cut from the input must keep
// the laws whatever their sections are.
#include "FuzzSupport.h"
#include "util/Version.h"

namespace {
int signOf(std::strong_ordering order)
{
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Versions are separated by line feeds; missing ones are empty.
    QStringList texts = Fuzz::text(data, size).split('\n');
    while (texts.size() < 3)
        texts.append(QString());
    const Version v[3] = {Version(texts.at(0)), Version(texts.at(1)), Version(texts.at(2))};
    const QString shown = texts.mid(0, 3).join(" | ");

    int sign[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sign[i][j] = signOf(v[i] <=> v[j]);
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(sign[i][i] == 0, shown);
        FUZZ_CHECK(Version(texts.at(i)) == v[i], shown);
        for (int j = 0; j < 3; ++j)
            FUZZ_CHECK(sign[i][j] == -sign[j][i], shown);
    }
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            for (int c = 0; c < 3; ++c) {
                const int ab = sign[a][b];
                const int bc = sign[b][c];
                if (ab == bc || bc == 0)
                    FUZZ_CHECK(sign[a][c] == ab, shown);
                else if (ab == 0)
                    FUZZ_CHECK(sign[a][c] == bc, shown);
            }
        }
    }
    return 0;
}
