/* Kappacalc: susceptibility and remanent magnetisation of a rock sample from 25 total-field
 * readings taken with the sample in 24 orientations beside the magnetometer's sensor.
 *
 * C interface of libKappacalc.so; every argument is passed by address. The library keeps the
 * settings of the last Initialization (one set per process): call Initialization once per
 * calculation, then CalcMagSusc once per sample, from one thread at a time.
 *
 * Measuring procedure. Mark the sample's six faces 1 to 6 so that 1|2, 3|4 and 5|6 are
 * opposite and the directions out of faces 1, 3 and 5 form a right-handed frame (x, y, z).
 * Place the sample magnetically east of the sensor, its centre at distance R (cm) from the
 * sensor at the sensor's height. Reading 1 (T0) is taken without the sample (background).
 * Reading Cij is taken with face i toward the sensor and face j toward magnetic north, in the
 * order C61 C62 C63 C64 C51 C52 C53 C54 C41 C42 C45 C46 C31 C32 C35 C36 C23 C24 C25 C26 C13 C14
 * C15 C16 (readings 2 to 25). Readings are in nT.
 *
 * Model. Laboratory frame: x magnetic north, y east, z down; the main field has inclination I
 * (degrees, positive down) and magnitude T0 (nT). The sample is a point dipole of moment
 * V (chi H + M); the sensor sees the component of its field along the main field. With the
 * sensor due west of the sample that component is -mu0/(4 pi R^3) m . t, t = (cos I, 0, sin I).
 * The 24 orientations average the remanent part out, so the mean anomaly gives the apparent
 * susceptibility chi_a = -4 pi R^3 mean(dT) / (T0 V), and a least-squares fit of the anomalies
 * about their mean gives M in the sample frame (A/m). With demagnetisation correction, chi =
 * chi_a / (1 - N chi_a) and M is scaled by (1 + N chi). Results: chi / f_susc, M * f_rem, and
 * the angles of M in the sample frame divided by f_angle: Direction = atan2(M_y, M_x) in
 * [0, 2 pi) and Incidence = atan2(M_z, |M_xy|) in [-pi/2, pi/2] (radians before the factor).
 * Invalid input (V, R^3 or T0 not positive, a reading that is not finite, N chi_a >= 1, a
 * factor that is zero or not finite) gives NaN results.
 */
#ifndef KAPPACALC_H
#define KAPPACALC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* no_demagnetisation: non-zero to skip the demagnetisation correction; inclination: degrees;
 * coefficient: demagnetisation factor N (0..1); factors: susceptibility unit (1 SI, 0.001
 * x10-3 SI, ...), remanence unit (1 A/m, 0.001 CGSM), angle unit (1 radian, pi/180 degree). */
void Initialization(const int32_t* no_demagnetisation, const float* inclination,
                    const float* coefficient, const double* susceptibility_factor,
                    const double* remanence_factor, const double* angle_factor);

/* readings: 25 values in nT (T0 background, then the 24 orientations above); volume in cm^3;
 * t0: main-field magnitude in nT; r_cubed: R^3 in cm^3. Writes the four results. */
void CalcMagSusc(const double* readings, const double* volume, const double* t0,
                 const double* r_cubed, double* susceptibility, double* remanence,
                 float* direction, float* incidence);

#ifdef __cplusplus
}
#endif

#endif
