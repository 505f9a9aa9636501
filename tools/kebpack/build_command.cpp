// Stand-in until the issue builder lands.
#include <cstdio>

#include "kebpack.h"

int KebpackBuild(const KebpackArgs&) { std::fputs("kebpack: build is not built yet\n", stderr); return 1; }
