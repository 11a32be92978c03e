#pragma once

#include <QString>

// The heading of a month: the Gregorian year and month, then the Japanese era year, separated by an
// ideographic space (U+3000): 「2026年12月　令和8年」. The first year of an era is written 元年
// (「2019年5月　令和元年」). When an era begins after the first day of the month, the month belongs to
// both eras and both are given, the old one first, separated by a full-width solidus (U+FF0F):
// 「1989年1月　昭和64年／平成元年」. Numbers are in ASCII digits without leading zeros.
//
// Eras are shown from 1873 (明治6年) on, the year Japan took up the Gregorian calendar; before it the
// months of the year had other days, so a heading of an earlier month carries the Gregorian year
// alone: 「1872年12月」.
//
// `month` is 1–12; for any other month the result is an empty string. Every year is accepted.
QString monthHeadingText(int year, int month);
