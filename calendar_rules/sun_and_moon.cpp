/*
 * Computes the moments of new moons and the moments the sun reaches a given apparent longitude, as
 * Julian days, by summing tables of periodic terms. For the moon, lunationNear turns a moment into
 * a lunation number and newMoonJde turns that number into the corrected moment. For the sun,
 * apparentSolarLongitude joins the Earth's position with nutation and aberration, and
 * momentSunReaches inverts it by iteration. Both paths work in terrestrial time, so a caller that
 * wants clock time converts the result with ΔT. The functions share only constant tables and keep
 * no state between calls.
 */
#include "calendar_rules/sun_and_moon.h"

#include <cmath>
#include <numbers>
#include <span>

namespace {

// Noon on 1 January 2000. Julian days turn at noon, so a midnight has a fraction of one half.
constexpr double kJ2000 = 2451545.0;
constexpr double kDaysPerJulianCentury = 36525.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kArcsecondsPerDegree = 3600.0;

constexpr double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double degreesIn360(double degrees)
{
    const double reduced = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its dividend: −30 stays −30 and needs the 360 added to become 330.
    return reduced < 0 ? reduced + 360.0 : reduced;
}

// The difference a − b of two longitudes, in (−180, 180].
double longitudeDifference(double a, double b)
{
    // Reducing first gives the short way round the circle: 1 − 359 becomes 2, and 359 − 1 = 358
    // becomes −2 below.
    const double difference = degreesIn360(a - b);
    return difference > 180.0 ? difference - 360.0 : difference;
}

// ---- The Earth's heliocentric longitude and distance: VSOP87 (version D, ecliptic and equinox of date),
// ---- the terms Meeus lists in his appendix III. Each term is A cos(B + C τ), τ in Julian millennia from
// ---- J2000; A in 1e-8 radian (longitude) or 1e-8 AU (distance).

struct VsopTerm {
    double amplitude;
    double phase;
    // In radians per Julian millennium: 6283.0758 is about 1000 × 2π, one turn a year.
    double frequency;
};

// clang-format off
constexpr VsopTerm kEarthL0[] = {
    {175347046, 0, 0},                     {3341656, 4.6692568, 6283.0758500}, {34894, 4.62610, 12566.15170},
    {3497, 2.7441, 5753.3849},             {3418, 2.8289, 3.5231},             {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194},             {2343, 6.1352, 3930.2097},          {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.6910},              {1199, 1.1096, 1577.3435},          {990, 5.233, 5884.927},
    {902, 2.045, 26.298},                  {857, 3.508, 398.149},              {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},                {505, 4.583, 18849.228},            {492, 4.205, 775.523},
    {357, 2.920, 0.067},                   {317, 5.849, 11790.629},            {284, 1.899, 796.298},
    {271, 0.315, 10977.079},               {243, 0.345, 5486.778},             {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},                {202, 2.458, 6069.777},             {156, 0.833, 213.299},
    {132, 3.411, 2942.463},                {126, 1.083, 20.775},               {115, 0.645, 0.980},
    {103, 0.636, 4694.003},                {102, 0.976, 15720.839},            {102, 4.267, 7.114},
    {99, 6.21, 2146.17},                   {98, 0.68, 155.42},                 {86, 5.98, 161000.69},
    {85, 1.30, 6275.96},                   {85, 3.67, 71430.70},               {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},                  {75, 1.76, 5088.63},                {74, 3.50, 3154.69},
    {74, 4.68, 801.82},                    {70, 0.83, 9437.76},                {62, 3.98, 8827.39},
    {61, 1.82, 7084.90},                   {57, 2.78, 6286.60},                {56, 4.39, 14143.50},
    {56, 3.47, 6279.55},                   {52, 0.19, 12139.55},               {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},                   {49, 0.49, 1194.45},                {41, 5.37, 8429.24},
    {41, 2.40, 19651.05},                  {39, 6.17, 10447.39},               {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},                   {36, 1.71, 2352.87},                {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},                  {30, 0.44, 83996.85},               {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};
// The first term has neither phase nor frequency, so it is the constant 6283.31966747 radians per
// millennium: the Earth's steady motion of slightly more than 1000 turns. The other terms only
// ripple around it.
constexpr VsopTerm kEarthL1[] = {
    {628331966747, 0, 0},                  {206059, 2.678235, 6283.075850},    {4303, 2.6351, 12566.1517},
    {425, 1.590, 3.523},                   {119, 5.796, 26.298},               {109, 2.966, 1577.344},
    {93, 2.59, 18849.23},                  {72, 1.14, 529.69},                 {68, 1.87, 398.15},
    {67, 4.41, 5507.55},                   {59, 2.89, 5223.69},                {56, 2.17, 155.42},
    {45, 0.40, 796.30},                    {36, 0.47, 775.52},                 {29, 2.65, 7.11},
    {21, 5.34, 0.98},                      {19, 1.85, 5486.78},                {19, 4.97, 213.30},
    {17, 2.99, 6275.96},                   {16, 0.03, 2544.31},                {16, 1.43, 2146.17},
    {15, 1.21, 10977.08},                  {12, 2.83, 1748.02},                {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},                   {12, 2.08, 4694.00},                {11, 0.77, 553.57},
    {10, 1.30, 6286.60},                   {10, 4.24, 1349.87},                {9, 2.70, 242.73},
    {9, 5.64, 951.72},                     {8, 5.30, 2352.87},                 {6, 2.65, 9437.76},
    {6, 4.67, 4690.48},
};
constexpr VsopTerm kEarthL2[] = {
    {52919, 0, 0},                         {8720, 1.0721, 6283.0758},          {309, 0.867, 12566.152},
    {27, 0.05, 3.52},                      {16, 5.19, 26.30},                  {16, 3.68, 155.42},
    {10, 0.76, 18849.23},                  {9, 2.06, 77713.77},                {7, 0.83, 775.52},
    {5, 4.66, 1577.34},                    {4, 1.03, 7.11},                    {4, 3.44, 5573.14},
    {3, 5.14, 796.30},                     {3, 6.05, 5507.55},                 {3, 1.19, 242.73},
    {3, 6.12, 529.69},                     {3, 0.31, 398.15},                  {3, 2.28, 553.57},
    {2, 4.38, 5223.69},                    {2, 3.75, 0.98},
};
constexpr VsopTerm kEarthL3[] = {
    {289, 5.844, 6283.076},                {35, 0, 0},                         {17, 5.49, 12566.15},
    {3, 5.20, 155.42},                     {1, 4.72, 3.52},                    {1, 5.30, 18849.23},
    {1, 5.97, 242.73},
};
// With frequency 0 and phase 3.142 the cosine is −1, so the first term enters as a constant of
// −114.
constexpr VsopTerm kEarthL4[] = {
    {114, 3.142, 0},                       {8, 4.13, 6283.08},                 {1, 3.84, 12566.15},
};
constexpr VsopTerm kEarthL5[] = {
    {1, 3.14, 0},
};

// The first two terms carry nearly everything: a constant of 1.00013989 AU and a yearly swing of
// 0.016707 AU to either side.
constexpr VsopTerm kEarthR0[] = {
    {100013989, 0, 0},                     {1670700, 3.0984635, 6283.0758500}, {13956, 3.05525, 12566.15170},
    {3084, 5.1985, 77713.7715},            {1628, 1.1739, 5753.3849},          {1576, 2.8469, 7860.4194},
    {925, 5.453, 11506.770},               {542, 4.564, 3930.210},             {472, 3.661, 5884.927},
    {346, 0.964, 5507.553},                {329, 5.900, 5223.694},             {307, 0.299, 5573.143},
    {243, 4.273, 11790.629},               {212, 5.847, 1577.344},             {186, 5.022, 10977.079},
    {175, 3.012, 18849.228},               {110, 5.055, 5486.778},             {98, 0.89, 6069.78},
    {86, 5.69, 15720.84},                  {86, 1.27, 161000.69},              {65, 0.27, 17260.15},
    {63, 0.92, 529.69},                    {57, 2.01, 83996.85},               {56, 5.24, 71430.70},
    {49, 3.25, 2544.31},                   {47, 2.58, 775.52},                 {45, 5.54, 9437.76},
    {43, 6.01, 6275.96},                   {39, 5.36, 4694.00},                {38, 2.39, 8827.39},
    {37, 0.83, 19651.05},                  {37, 4.90, 12139.55},               {36, 1.67, 12036.46},
    {35, 1.84, 2942.46},                   {33, 0.24, 7084.90},                {32, 0.18, 5088.63},
    {32, 1.78, 398.15},                    {28, 1.21, 6286.60},                {28, 1.90, 6279.55},
    {26, 4.59, 10447.39},
};
constexpr VsopTerm kEarthR1[] = {
    {103019, 1.107490, 6283.075850},       {1721, 1.0644, 12566.1517},         {702, 3.142, 0},
    {32, 1.02, 18849.23},                  {31, 2.84, 5507.55},                {25, 1.32, 5223.69},
    {18, 1.42, 1577.34},                   {10, 5.91, 10977.08},               {9, 1.42, 6275.96},
    {9, 0.27, 5486.78},
};
constexpr VsopTerm kEarthR2[] = {
    {4359, 5.7846, 6283.0758},             {124, 5.579, 12566.152},            {12, 3.14, 0},
    {9, 3.63, 77713.77},                   {6, 1.87, 5573.14},                 {3, 5.47, 18849.23},
};
constexpr VsopTerm kEarthR3[] = {
    {145, 4.273, 6283.076},                {7, 3.92, 12566.15},
};
constexpr VsopTerm kEarthR4[] = {
    {4, 2.56, 6283.08},
};
// clang-format on

double sumOf(std::span<const VsopTerm> series, double tau)
{
    double sum = 0;
    for (const VsopTerm &term : series)
        sum += term.amplitude * std::cos(term.phase + term.frequency * tau);
    return sum;
}

// Σ series[i] τ^i, in units of 1e-8.
double powerSeries(std::initializer_list<std::span<const VsopTerm>> series, double tau)
{
    double sum = 0;
    double power = 1;
    // The place of a series in the list is its exponent: the first is multiplied by 1, the second
    // by τ, the third by τ². A series left out or moved would scale those after it by the wrong
    // power.
    for (std::span<const VsopTerm> s : series) {
        sum += sumOf(s, tau) * power;
        power *= tau;
    }
    // A longitude comes out in radians and is not reduced to one turn: a century after J2000 (τ =
    // 0.1) it is about 630 radians, some 100 turns. The caller has to reduce it.
    return sum * 1e-8;
}

// ---- Nutation in longitude: the terms of the IAU 1980 theory (Meeus table 22.A) down to 0.0015".
// ---- Arguments are multiples of D, M, M′, F and Ω; the coefficient is (a + b T) in 0.0001".

struct NutationTerm {
    int d;
    int m;
    int mPrime;
    int f;
    int omega;
    double a;
    double b;
};

// clang-format off
constexpr NutationTerm kNutationInLongitude[] = {
    { 0,  0,  0, 0, 1, -171996, -174.2}, {-2,  0,  0, 2, 2, -13187, -1.6}, { 0,  0,  0, 2, 2, -2274, -0.2},
    { 0,  0,  0, 0, 2,    2062,    0.2}, { 0,  1,  0, 0, 0,   1426, -3.4}, { 0,  0,  1, 0, 0,   712,  0.1},
    {-2,  1,  0, 2, 2,    -517,    1.2}, { 0,  0,  0, 2, 1,   -386, -0.4}, { 0,  0,  1, 2, 2,  -301,  0},
    {-2, -1,  0, 2, 2,     217,   -0.5}, {-2,  0,  1, 0, 0,   -158,  0},   {-2,  0,  0, 2, 1,   129,  0.1},
    { 0,  0, -1, 2, 2,     123,    0},   { 2,  0,  0, 0, 0,     63,  0},   { 0,  0,  1, 0, 1,    63,  0.1},
    { 2,  0, -1, 2, 2,     -59,    0},   { 0,  0, -1, 0, 1,    -58, -0.1}, { 0,  0,  1, 2, 1,   -51,  0},
    {-2,  0,  2, 0, 0,      48,    0},   { 0,  0, -2, 2, 1,     46,  0},   { 2,  0,  0, 2, 2,   -38,  0},
    { 0,  0,  2, 2, 2,     -31,    0},   { 0,  0,  2, 0, 0,     29,  0},   {-2,  0,  1, 2, 2,    29,  0},
    { 0,  0,  0, 2, 0,      26,    0},   {-2,  0,  0, 2, 0,    -22,  0},   { 0,  0, -1, 2, 1,    21,  0},
    { 0,  2,  0, 0, 0,      17,   -0.1}, { 2,  0, -1, 0, 1,     16,  0},   {-2,  2,  0, 2, 2,   -16,  0.1},
    { 0,  1,  0, 0, 1,     -15,    0},
};
// clang-format on

// ---- New moons: Meeus chapter 49.

// The periodic terms of a new moon: coefficient in days, the power of E (the eccentricity factor) it
// carries, and the multiples of M, M′, F and Ω in its argument.
struct NewMoonTerm {
    double coefficient;
    // 0 leaves the coefficient as it is, because std::pow(e, 0) is 1.
    int powerOfE;
    int m;
    int mPrime;
    int f;
    int omega;
};

// clang-format off
constexpr NewMoonTerm kNewMoonTerms[] = {
    {-0.40720, 0, 0, 1,  0, 0}, { 0.17241, 1, 1,  0,  0, 0}, { 0.01608, 0,  0, 2,  0, 0},
    { 0.01039, 0, 0, 0,  2, 0}, { 0.00739, 1, -1, 1,  0, 0}, {-0.00514, 1,  1, 1,  0, 0},
    { 0.00208, 2, 2, 0,  0, 0}, {-0.00111, 0, 0,  1, -2, 0}, {-0.00057, 0,  0, 1,  2, 0},
    { 0.00056, 1, 1, 2,  0, 0}, {-0.00042, 0, 0,  3,  0, 0}, { 0.00042, 1,  1, 0,  2, 0},
    { 0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2,  0, 0}, {-0.00017, 0,  0, 0,  0, 1},
    {-0.00007, 0, 2, 1,  0, 0}, { 0.00004, 0, 0,  2, -2, 0}, { 0.00004, 0,  3, 0,  0, 0},
    { 0.00003, 0, 1, 1, -2, 0}, { 0.00003, 0, 0,  2,  2, 0}, {-0.00003, 0,  1, 1,  2, 0},
    { 0.00003, 0, -1, 1, 2, 0}, {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0,  1, 3,  0, 0},
    { 0.00002, 0, 0,  4,  0, 0},
};

// The planetary arguments A1…A14: degrees at k = 0, degrees per lunation, and (A1 only) per T².
struct PlanetaryArgument {
    double coefficient;
    double atZero;
    double perLunation;
    double perCenturySquared;
};

// The coefficients are in days. The largest, 0.000325, is about 28 seconds, and all fourteen
// together come to at most 0.001292 days, just under two minutes. That still matters for a new
// moon close to midnight.
constexpr PlanetaryArgument kPlanetaryArguments[] = {
    {0.000325, 299.77, 0.107408, -0.009173}, {0.000165, 251.88, 0.016321, 0}, {0.000164, 251.83, 26.651886, 0},
    {0.000126, 349.42, 36.412478, 0},        {0.000110, 84.66, 18.206239, 0}, {0.000062, 141.74, 53.303771, 0},
    {0.000060, 207.14, 2.453732, 0},         {0.000056, 154.84, 7.306860, 0}, {0.000047, 34.52, 27.261239, 0},
    {0.000042, 207.19, 0.121824, 0},         {0.000040, 291.34, 1.844379, 0}, {0.000037, 161.72, 24.198154, 0},
    {0.000035, 239.56, 25.513099, 0},        {0.000023, 331.55, 3.592518, 0},
};
// clang-format on

constexpr double kMeanNewMoonAtZero = 2451550.09766;
// The days from one mean new moon to the next. newMoonJde and lunationNear both count with this
// length and the same zero point, so the number one of them returns means the same new moon to the
// other.
constexpr double kMeanSynodicMonth = 29.530588861;

double decimalYearOf(double jd)
{
    // Counts in years of 365.25 days from J2000 instead of following the calendar, so it can be
    // off by a day or so from the true start of a year. ΔT changes too slowly for that to matter.
    return 2000.0 + (jd - kJ2000) / 365.25;
}

} // namespace

// ΔT, terrestrial minus universal time, in seconds for a decimal year. Each span of years has its
// own polynomial, and each test relies on the ones before it having taken the earlier years, so
// the branches must stay in this order.
double deltaTSeconds(double y)
{
    // Years before 1860 and from 2150 on share one long-term parabola in centuries from 1820. For
    // 2150, u is 3.3 and the result 328.48 s.
    if (y < 1860 || y >= 2150) {
        const double u = (y - 1820) / 100;
        return -20 + 32 * u * u;
    }
    if (y < 1900) {
        const double t = y - 1860;
        return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t - 0.0004473624 * std::pow(t, 4) +
               std::pow(t, 5) / 233174;
    }
    if (y < 1920) {
        const double t = y - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * std::pow(t, 4);
    }
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (y < 1986) {
        // The count starts inside the span, not at its beginning, so t is negative for the earlier
        // years: 1970 gives t = −5 and about 40.19 s.
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * std::pow(t, 4) +
               0.00002373599 * std::pow(t, 5);
    }
    if (y < 2050) {
        const double t = y - 2000;
        // The constant 62.92 is not used as the value for 2000, since this branch starts at 2005.
        // There it gives about 64.67 s, close to the 64.72 s the branch before it approaches.
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    // The last term pulls the long-term parabola down so that it meets its neighbours. At 2050 it
    // gives 149.28 − 56.28 = 93.00 s, like the branch before, and at 2150 it vanishes and leaves
    // the 328.48 s of the first branch.
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

double universalFromTerrestrialTime(double jde)
{
    // ΔT is in seconds and the moment in days, so 64 s becomes about 0.00074. Taking the year from
    // the terrestrial moment shifts it by only a few millionths of a year.
    return jde - deltaTSeconds(decimalYearOf(jde)) / kSecondsPerDay;
}

double terrestrialFromUniversalTime(double jdUniversal)
{
    // ΔT changes by well under a second a year, so evaluating it at the UT moment is exact enough.
    return jdUniversal + deltaTSeconds(decimalYearOf(jdUniversal)) / kSecondsPerDay;
}

// The moment of a new moon in terrestrial time. Lunation 0 is the new moon of 6 January 2000, and
// earlier ones have negative numbers. The mean moment, from a steady month with slight drift, is
// corrected by the periodic terms, which move it by less than 0.65 day.
double newMoonJde(int lunation)
{
    const double k = lunation;
    // Julian centuries from 2000, since 1236.85 mean months make very nearly 36525 days.
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;

    const double meanJde =
        kMeanNewMoonAtZero + kMeanSynodicMonth * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    // Shrinks slowly with time: 1 at t = 0 and about 0.997477 a century later. It scales the terms
    // whose powerOfE is not 0.
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    const double sunAnomaly = radians(2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3);
    // The rates count the whole turn made in each lunation: 385.8° is one turn plus 25.8°. The
    // angles are not reduced, as sin is periodic and a double keeps ample digits for a thousand
    // turns or so.
    const double moonAnomaly =
        radians(201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4);
    const double latitudeArgument =
        radians(160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4);
    const double ascendingNode = radians(124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3);

    double correction = 0;
    for (const NewMoonTerm &term : kNewMoonTerms) {
        // The row with multiples −1 and 1 for M and M′ gives M′ − M. The four angles are in
        // radians already, so the multiples apply directly.
        const double argument =
            term.m * sunAnomaly + term.mPrime * moonAnomaly + term.f * latitudeArgument + term.omega * ascendingNode;
        correction += term.coefficient * std::pow(e, term.powerOfE) * std::sin(argument);
    }
    for (const PlanetaryArgument &argument : kPlanetaryArguments) {
        // These arguments are tabulated in degrees, unlike the angles above, and have to be
        // converted here. They carry no eccentricity factor.
        correction += argument.coefficient *
                      std::sin(radians(argument.atZero + argument.perLunation * k + argument.perCenturySquared * t2));
    }
    return meanJde + correction;
}

int lunationNear(double jde)
{
    return int(std::lround((jde - kMeanNewMoonAtZero) / kMeanSynodicMonth));
}

double nutationInLongitudeArcseconds(double jde)
{
    const double t = (jde - kJ2000) / kDaysPerJulianCentury;
    const double t2 = t * t;
    const double t3 = t2 * t;
    // These angles run with time, t in Julian centuries, and hold at any moment. Those in
    // newMoonJde run with the lunation number and hold at new moons only, so the constants of the
    // two cannot be exchanged.
    const double moonElongation = radians(297.85036 + 445267.111480 * t - 0.0019142 * t2 + t3 / 189474);
    const double sunAnomaly = radians(357.52772 + 35999.050340 * t - 0.0001603 * t2 - t3 / 300000);
    const double moonAnomaly = radians(134.96298 + 477198.867398 * t + 0.0086972 * t2 + t3 / 56250);
    const double latitudeArgument = radians(93.27191 + 483202.017538 * t - 0.0036825 * t2 + t3 / 327270);
    const double ascendingNode = radians(125.04452 - 1934.136261 * t + 0.0020708 * t2 + t3 / 450000);

    double sum = 0;
    for (const NutationTerm &term : kNutationInLongitude) {
        const double argument = term.d * moonElongation + term.m * sunAnomaly + term.mPrime * moonAnomaly +
                                term.f * latitudeArgument + term.omega * ascendingNode;
        // The amplitude itself drifts: for the first row it is −171996 at t = 0 and −172170.2 a
        // century later.
        sum += (term.a + term.b * t) * std::sin(argument);
    }
    // From the table's unit to arcseconds: the first row's −171996 is a swing of 17.1996″.
    return sum * 0.0001;
}

double apparentSolarLongitude(double jde)
{
    // Julian millennia, as the series expect, where the nutation counts in centuries: 36525 days
    // after J2000 is 0.1 here and 1 there.
    const double tau = (jde - kJ2000) / (10 * kDaysPerJulianCentury);
    const double earthLongitude =
        powerSeries({kEarthL0, kEarthL1, kEarthL2, kEarthL3, kEarthL4, kEarthL5}, tau) * 180.0 / std::numbers::pi;
    // Needed only for the aberration, which is larger when the sun is near: at 0.983 AU it is
    // about 20.84″, at 1.017 AU about 20.15″.
    const double distance = powerSeries({kEarthR0, kEarthR1, kEarthR2, kEarthR3, kEarthR4}, tau);

    // The sun seen from the Earth, moved from VSOP87's dynamical equinox to the FK5 system (−0.09033"),
    // then to the true equinox of date (nutation) and to where light that left it 8 minutes ago arrives
    // (aberration, 20.4898" at one astronomical unit).
    const double geometric = earthLongitude + 180.0;
    const double fk5 = geometric - 0.09033 / kArcsecondsPerDegree;
    // Both corrections are in arcseconds and are joined before the one division. The sun moves
    // 20.5″ in about 8 minutes, so without the aberration every moment found from this longitude
    // would shift by that much.
    const double apparent = fk5 + (nutationInLongitudeArcseconds(jde) - 20.4898 / distance) / kArcsecondsPerDegree;
    return degreesIn360(apparent);
}

// The sun passes each longitude once a year, so jdeNear selects the year: the search goes to the
// crossing on the shorter side of it. Start well within half a year of the wanted one, because
// close to the opposite longitude either crossing may be found. Start and result are in
// terrestrial time.
double momentSunReaches(double longitude, double jdeNear)
{
    // Newton's method with the sun's mean motion as the derivative: the true motion differs from it by
    // under 4%, so each step gains more than a digit; six steps reach well under a millisecond.
    constexpr double kDaysPerDegree = 365.2422 / 360.0;
    double jde = jdeNear;
    // The bound ends the loop in every case; normally the test below leaves it sooner.
    for (int step = 0; step < 8; ++step) {
        // The signed short way keeps a step within about 183 days and carries it across 0°: for a
        // target of 0° with the sun at 359° it goes 1° forward, about 1.01 days, and not 359°
        // back.
        const double correction = longitudeDifference(longitude, apparentSolarLongitude(jde)) * kDaysPerDegree;
        jde += correction;
        // 1e-8 day is under a millisecond. The correction has been added already, so the last
        // small one counts too.
        if (std::abs(correction) < 1e-8)
            break;
    }
    return jde;
}
