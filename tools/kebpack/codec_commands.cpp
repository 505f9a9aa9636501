// Stand-in until the encoder lands.
#include <cstdio>

#include "kebpack.h"

int KebpackImplode(const KebpackArgs&) { std::fputs("kebpack: implode is not built yet\n", stderr); return 1; }
int KebpackExplode(const KebpackArgs&) { std::fputs("kebpack: explode is not built yet\n", stderr); return 1; }
int KebpackZip(const KebpackArgs&) { std::fputs("kebpack: zip is not built yet\n", stderr); return 1; }
