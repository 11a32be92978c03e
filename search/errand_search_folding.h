#pragma once

#include <QString>

// The form of a text that the search of every month compares, so that what a person reads as the same
// word matches however it was typed: full-width and half-width forms are one (compatibility
// normalisation, NFKC: 「ＡＢＣ」 is 「ABC」, 「１２」 is 「12」, 「ｺﾞﾐ」 with its separate voiced mark is
// 「ゴミ」, 「ｰ」 is 「ー」), and hiragana is read as katakana (「ごみ」 is 「ゴミ」, 「ゔ」 is 「ヴ」).
// Latin letters keep their case: the search tells 「abc」 from 「ABC」, as the month search does.
// The folded text may be shorter than the text: positions in one are not positions in the other.
QString foldedForSearch(const QString &text);
