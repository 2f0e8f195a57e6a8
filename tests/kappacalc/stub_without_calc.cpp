// A stand-in libKappacalc.so that lacks CalcMagSusc, for the start-up test of trx-flux.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void Initialization(const std::int32_t*,
                                                                      const float*, const float*,
                                                                      const double*, const double*,
                                                                      const double*) {}
