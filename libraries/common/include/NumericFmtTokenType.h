#pragma once

#include <cstdint>

// The kinds of token a numeric display format section is made of. The values are stored
// as 32-bit integers and stay fixed.
enum NumericFmtTokenType : int32_t {
  ecoFmtLiteral = 0,         // text to copy
  ecoFmtQuoted = 1,          // the text between double quotes
  ecoFmtEscaped = 2,         // the character after a backslash
  ecoFmtUnused = 3,          // never produced; formats nothing
  ecoFmtDecimalPoint = 4,
  ecoFmtExpUpperPlus = 5,    // "E+"
  ecoFmtExpLowerPlus = 6,    // "e+"
  ecoFmtExpUpperMinus = 7,   // "E-"
  ecoFmtExpLowerMinus = 8,   // "e-"
  ecoFmtDigitHash = 9,       // "#": a digit, or nothing
  ecoFmtDigitQuestion = 10,  // "?": a digit, or a blank
  ecoFmtDigitZero = 11,      // "0": a digit, or "0"
  ecoFmtPad = 12             // "_x": a blank as wide as x
};
