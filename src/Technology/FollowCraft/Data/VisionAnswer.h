#pragma once

// The camera's answer with the nine calibration points: the head, one character after it,
// then nine parts ended by the terminator, each "x<separator>y".

#include <QString>

#include <array>
#include <utility>

namespace FollowCraft {
namespace VisionAnswer {

enum class Outcome {
    Ok,
    HeadMismatch,       // empty, or not starting with the head (case counts)
    PartCount,          // not nine non-empty parts; `parts` holds the count
    PairFormat,         // a part without exactly one separator
};

struct Points {
    Outcome outcome = Outcome::HeadMismatch;
    int parts = 0;
    std::array<std::pair<QString, QString>, 9> pairs{};   // x and y, fixed with 3 decimals
};

Points parse(const QString& answer, const QString& head, const QString& separator,
             const QString& terminator);

// True when waiting longer cannot change the outcome: the head is wrong, or nine parts
// have arrived.
bool complete(const QString& answer, const QString& head, const QString& terminator);

} // namespace VisionAnswer
} // namespace FollowCraft
