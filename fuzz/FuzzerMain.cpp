// The libFuzzer entry of one target, named by PW_FUZZ_TARGET at build time.
#include "Targets.h"

#include <cstddef>
#include <cstdint>

namespace {

const pw::fuzz::Target& ThisTarget()
{
    static const pw::fuzz::Target* target = pw::fuzz::FindTarget(PW_FUZZ_TARGET);
    return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ThisTarget().Run(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
