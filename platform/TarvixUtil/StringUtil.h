#pragma once
// Text helpers.

#include <string>

namespace TarvixUtil {

// UTF-8 form of a wide text (UTF-32 where wchar_t is 32 bits, UTF-16 where it is 16).
// Values that are no character become U+FFFD.
std::string wstringToString(const std::wstring& text);

// Fixed notation with `digits` decimals in the C locale, whatever the process locale
// ("-90.000").  A value that rounds to zero is written without a minus sign.
std::string DoubleToString(double value, int digits);

// Re-encodes `text` from `fromEncoding` to `toEncoding` (iconv names such as "UTF-8",
// "GB2312").  Bytes that do not convert are dropped; an unknown encoding returns the text
// unchanged.
std::string convertBetween(const std::string& text, const std::string& toEncoding,
                           const std::string& fromEncoding);

} // namespace TarvixUtil
