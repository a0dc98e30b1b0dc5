#pragma once

// Rules of the point editors that hold whatever the page shows: how a point number is read
// from its text, the limits of a hot modification or a batch offset, and who may do them.

#include <QString>

#include <array>

namespace PointRules {

// "P[0007]", "JP[12]", "7" -> the number; -1 when the text names no point.
int pointNumberFromText(const QString &text);

// A hot modification or batch offset moves each value by at most this much (mm / degrees).
constexpr double kOffsetLimit = 5.0;

// True when every component lies within +-kOffsetLimit (the limit included) and is a number.
bool offsetsInRange(const double *values, int count);

// Only the pendant itself (the control authority the controller reports as 0) may change
// points of a running program or shift them in a batch.
constexpr int kPendantAuthority = 0;
inline bool authorityAllowsPointChange(int authority) { return authority == kPendantAuthority; }

} // namespace PointRules
