// The exported entry points of libKappacalc.so over the model in kappamodel.hpp.
#include "kappacalc/kappacalc.h"

#include "kappacalc/kappamodel.hpp"

namespace {

// The settings of the last Initialization (the interface keeps one set per process).
kappa::Settings current_settings;

}  // namespace

// A fresh Settings starts from defaults each call, so fields passed as null revert to them rather
// than keeping the previous call's values.
extern "C" void Initialization(const int32_t* no_demagnetisation, const float* inclination,
                               const float* coefficient, const double* susceptibility_factor,
                               const double* remanence_factor, const double* angle_factor) {
  kappa::Settings s;
  // A null pointer or zero turns the demagnetisation correction on.
  s.demagnetisation = no_demagnetisation == nullptr || *no_demagnetisation == 0;
  if (inclination != nullptr) s.inclination_deg = *inclination;
  if (coefficient != nullptr) s.coefficient = *coefficient;
  if (susceptibility_factor != nullptr) s.susceptibility_factor = *susceptibility_factor;
  if (remanence_factor != nullptr) s.remanence_factor = *remanence_factor;
  if (angle_factor != nullptr) s.angle_factor = *angle_factor;
  current_settings = s;
}

extern "C" void CalcMagSusc(const double* readings, const double* volume, const double* t0,
                            const double* r_cubed, double* susceptibility, double* remanence,
                            float* direction, float* incidence) {
  // If any input is missing, nothing is written and the caller's outputs keep their values.
  if (readings == nullptr || volume == nullptr || t0 == nullptr || r_cubed == nullptr) return;
  // Results come from the settings of the last Initialization; invalid input makes every result
  // NaN.
  const kappa::Result r = kappa::solve(current_settings, readings, *volume, *t0, *r_cubed);
  if (susceptibility != nullptr) *susceptibility = r.susceptibility;
  if (remanence != nullptr) *remanence = r.remanence;
  if (direction != nullptr) *direction = static_cast<float>(r.direction);
  if (incidence != nullptr) *incidence = static_cast<float>(r.incidence);
}
