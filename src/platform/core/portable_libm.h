#pragma once
// Routes the C library's trigonometry, exponentials and logarithms to the engine's portable ones
// (portable_math.h), so that the vendored physics and navigation compute the same bits in every
// build. The build includes this ahead of every source of Bullet and Recast/Detour
// (cmake/third-party.cmake) and of the engine layer, which inlines their headers: one inline
// function of theirs then means the same code wherever it is compiled. Their sources stay as
// upstream wrote them.
//
// The float-named calls (sinf, atan2f...) are what Bullet's btSin & co. and Detour's dtMathSinf
// & co. call; a few of their sources call the plain names (sin, asin, atan2) on floats, which
// BRUSHCLASH_PORTABLE_PLAIN_NAMES routes too, for those libraries' own sources only (the engine
// layer's code, and glm in it, write std::sin, which such a macro would break). The same switch
// routes qsort, whose order of equal elements is each C library's own (Detour builds its
// bounding-volume tree with it): ours keeps them in the order they came, everywhere.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <math.h>
#include <stdlib.h>

float brushclash_sinf(float x);
float brushclash_cosf(float x);
float brushclash_tanf(float x);
float brushclash_asinf(float x);
float brushclash_acosf(float x);
float brushclash_atanf(float x);
float brushclash_atan2f(float y, float x);
float brushclash_expf(float x);
float brushclash_logf(float x);
float brushclash_powf(float x, float y);

#define sinf brushclash_sinf
#define cosf brushclash_cosf
#define tanf brushclash_tanf
#define asinf brushclash_asinf
#define acosf brushclash_acosf
#define atanf brushclash_atanf
#define atan2f brushclash_atan2f
#define expf brushclash_expf
#define logf brushclash_logf
#define powf brushclash_powf

#ifdef BRUSHCLASH_PORTABLE_PLAIN_NAMES
// The float and the double overloads, as <cmath> gives them.
inline float brushclash_sin(float x) { return brushclash_sinf(x); }
inline float brushclash_cos(float x) { return brushclash_cosf(x); }
inline float brushclash_tan(float x) { return brushclash_tanf(x); }
inline float brushclash_asin(float x) { return brushclash_asinf(x); }
inline float brushclash_acos(float x) { return brushclash_acosf(x); }
inline float brushclash_atan(float x) { return brushclash_atanf(x); }
inline float brushclash_atan2(float y, float x) { return brushclash_atan2f(y, x); }
inline float brushclash_exp(float x) { return brushclash_expf(x); }
inline float brushclash_pow(float x, float y) { return brushclash_powf(x, y); }
double brushclash_sin(double x);
double brushclash_cos(double x);
double brushclash_tan(double x);
double brushclash_asin(double x);
double brushclash_acos(double x);
double brushclash_atan(double x);
double brushclash_atan2(double y, double x);
double brushclash_exp(double x);
double brushclash_pow(double x, double y);
// Function-like, so that a name in another role (a member called log, say) is left alone; log
// itself is left out for that reason (Recast's context has one), and neither library calls it.
#define sin(x) brushclash_sin(x)
#define cos(x) brushclash_cos(x)
#define tan(x) brushclash_tan(x)
#define asin(x) brushclash_asin(x)
#define acos(x) brushclash_acos(x)
#define atan(x) brushclash_atan(x)
#define atan2(y, x) brushclash_atan2(y, x)
#define exp(x) brushclash_exp(x)
#define pow(x, y) brushclash_pow(x, y)

/// qsort's contract, sorting stably.
void brushclash_qsort(void* base, std::size_t count, std::size_t size, int (*compare)(const void*, const void*));
#define qsort brushclash_qsort
#endif
