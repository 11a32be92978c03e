#pragma once

// The moments the lunisolar calendar is built from: new moons and the sun's apparent longitude, after
// Jean Meeus, "Astronomical Algorithms" (2nd ed.). Plain functions of a moment, without any state.
//
// Moments are Julian days. The theories run on Terrestrial Time (a "JDE"); clocks and calendars run on
// Universal Time, which differs from it by ΔT (about a minute in our era). Mixing the two up would move
// a new moon by a minute, which is enough to put it on the wrong day when it falls close to midnight.
//
// Precision over 1900–2100, the years the calendar uses: new moons within about 20 seconds (Meeus'
// periodic terms with the planetary arguments), the sun's longitude within about a second of arc (the
// main terms of VSOP87 for the Earth, with nutation and aberration), which is about 25 seconds of time.
// ΔT adds the uncertainty of its polynomial: a few seconds in the past, growing for future years.

// ΔT = TT − UT in seconds for a year with its fraction (2000.5 is mid-2000), by the polynomials of
// Espenak and Meeus for 1860–2150 and their long-term parabola outside those years.
double deltaTSeconds(double decimalYear);

// The same moment on the other time scale.
double universalFromTerrestrialTime(double jde);
double terrestrialFromUniversalTime(double jdUniversal);

// The moment (JDE) of the new moon with lunation number `lunation`: 0 is the new moon of 6 January 2000,
// 1 the next one, −1 the one before, and so on.
double newMoonJde(int lunation);

// The lunation number of a new moon near the moment (JDE): not necessarily the one before or after it,
// but off by at most one. Callers that need the new moon on either side step from there.
int lunationNear(double jde);

// The sun's nutation in longitude (Δψ), in seconds of arc, at the moment (JDE).
double nutationInLongitudeArcseconds(double jde);

// The sun's apparent geocentric ecliptic longitude, referred to the true equinox of date, in degrees in
// [0, 360), at the moment (JDE).
double apparentSolarLongitude(double jde);

// The moment (JDE) at which the sun's apparent longitude reaches `longitude` degrees, the one nearest to
// `jdeNear` (which must be within about two months of it).
double momentSunReaches(double longitude, double jdeNear);
