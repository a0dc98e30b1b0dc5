#pragma once

// Rules of the point editors that hold whatever the page shows: how a point is named and how
// a number is read back from its name, how values are written in a table row, when two
// points are the same, the limits of a hot modification or a batch offset, and who may do them.

#include <TarvixBusiness/ProjectRecords.h>

#include <QString>
#include <QVariantList>

#include <string>

namespace PointRules {

// "P[0007]", "JP[12]", "7" -> the number; -1 when the text names no point.
int pointNumberFromText(const QString &text);

// "P" and 7 -> "P[0007]".
QString pointName(const QString &prefix, int number);

// 12.5 -> "12.500".
QString fixed3(double value);

// Controller text (UTF-8, or GBK from older controllers) to QString; ASCII takes the short road.
QString fromController(const std::string &bytes);

// Equal numbers and strings, every double within 1e-6, equal arm parameters.
bool samePoint(const TarvixBusiness::RobotPointRecord &a, const TarvixBusiness::RobotPointRecord &b);
bool samePoint(const TarvixBusiness::JointPointRecord &a, const TarvixBusiness::JointPointRecord &b);

// A robot row of 19 values (name or number, label, description, x..c, cfg1..4, e1..e6) into
// a record; false when the count is wrong or a value is not a number.
bool robotRecordFromRow(const QVariantList &values, TarvixBusiness::RobotPointRecord &out);
// A joint row of 15 values (name or number, label, description, J1..J6, E1..E6) into `out`,
// whose joints 7 and 8 stay as they are.
bool jointRecordFromRow(const QVariantList &values, TarvixBusiness::JointPointRecord &out);

// A hot modification or batch offset moves each value by at most this much (mm / degrees).
constexpr double kOffsetLimit = 5.0;

// True when every component lies within +-kOffsetLimit (the limit included) and is a number.
bool offsetsInRange(const double *values, int count);

// The twelve accumulated offsets as the batch page shows them ("dX=0.000, ...").
QString offsetText(const double *offsets);

// Only the pendant itself (the control authority the controller reports as 0, TEACHPAD) may
// change points of a running program or shift them in a batch.
constexpr int kPendantAuthority = 0;
inline bool authorityAllowsPointChange(int authority) { return authority == kPendantAuthority; }

} // namespace PointRules
