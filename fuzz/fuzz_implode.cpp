// ImplodeDecode on arbitrary bytes: the first two are the flags word (its high byte,
// which the decoder ignores, also picks the destination's size), the rest the stream.
// The stream and the destination sit in allocations of their exact sizes, so a read or
// a write outside them is caught. Each input is decoded twice, with the lookup tables
// and by the plain walk through the node tables, and both must agree to the byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "resources/implode.h"
#include "resources/implode_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t packed = std::min<size_t>(size - 2, 0xFFFF);
    auto block = std::make_unique<uint8_t[]>(2 + packed);
    std::memcpy(block.get(), data, 2 + packed);
    const uint32_t destinationSize = data[1] == 0 ? 65536u : data[1] * 97u;
    auto fast = std::make_unique<uint8_t[]>(destinationSize);
    auto walked = std::make_unique<uint8_t[]>(destinationSize);
    uint32_t fastWritten = 0, walkedWritten = 0;
    const ImplodeStatus fastStatus =
        ImplodeDecode(block.get() + 2, fast.get(), static_cast<uint16_t>(packed), destinationSize, &fastWritten);
    const ImplodeStatus walkedStatus = ImplodeDecodeStream(block.get() + 2, walked.get(), static_cast<uint32_t>(packed),
                                                           destinationSize, &walkedWritten, 0);
    if (fastStatus != walkedStatus || fastWritten != walkedWritten || fastWritten > destinationSize ||
        std::memcmp(fast.get(), walked.get(), fastWritten) != 0) {
        __builtin_trap();
    }
    return 0;
}
