#include "kit.h"
int KebpackNew(const KebpackArgs&) { return 1; }
