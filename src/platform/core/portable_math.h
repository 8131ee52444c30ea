#pragma once
// The engine's own trigonometry, exponentials and logarithms, the same to the last bit on every
// machine and in every build. The C library's versions differ from one library to the next (the
// desktop's and the browser's round a few inputs in a thousand differently), and one bit of
// difference in a heading grows into another match. These are written with + - * / and sqrt of
// IEEE doubles only, which every build rounds alike, and round once to float at the end: within
// a float's last bit of the exact value (tests/platform/portable_math_test.cpp measures it).
//
// Every rule that needs one of these calls it from here, never std:: or glm's; the vendored
// physics and navigation reach them through portable_libm.h.

namespace platform {

/// Sine of `x` [radians].
float Sin(float x);
/// Cosine of `x` [radians].
float Cos(float x);
/// Tangent of `x` [radians].
float Tan(float x);
/// Arc sine [radians, -pi/2..pi/2]; NaN outside -1..1.
float Asin(float x);
/// Arc cosine [radians, 0..pi]; NaN outside -1..1.
float Acos(float x);
/// Arc tangent [radians, -pi/2..pi/2].
float Atan(float x);
/// Angle of the point (x, y) from the +x axis [radians, -pi..pi], as the C library's atan2.
float Atan2(float y, float x);
/// e to the power `x`.
float Exp(float x);
/// Natural logarithm; NaN below 0, -infinity at 0.
float Log(float x);
/// `x` to the power `y`, with the C library's special cases (0, 1, negative bases).
float Pow(float x, float y);

/// The same in double precision (for the vendored libraries' double-named calls): within a few
/// units of a double's last bit.
double SinDouble(double x);
double CosDouble(double x);
double TanDouble(double x);
double AsinDouble(double x);
double AcosDouble(double x);
double AtanDouble(double x);
double Atan2Double(double y, double x);
double ExpDouble(double x);
double LogDouble(double x);
double PowDouble(double x, double y);

}  // namespace platform
