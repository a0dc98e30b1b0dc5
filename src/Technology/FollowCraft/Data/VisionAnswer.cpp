/*
 * Splits a camera answer into nine coordinate pairs and tells whether more text is worth waiting
 * for. parse and complete both cut the answer with partsOf, so they count parts alike.
 */
#include "VisionAnswer.h"

#include <QStringList>

namespace FollowCraft {
namespace VisionAnswer {

namespace {

QStringList partsOf(const QString& answer, const QString& head, const QString& terminator)
{
    // One character after the head is dropped, whatever it is: head "OK" and answer "OK,1:2;"
    // leave "1:2;".
    const QString rest = answer.mid(head.size() + 1);
    // An empty terminator would split between every character: no parts at all instead.
    if (terminator.isEmpty())
        return rest.isEmpty() ? QStringList() : QStringList{rest};
    // Skipping empty parts keeps the closing terminator from adding a tenth part.
    return rest.split(terminator, Qt::SkipEmptyParts);
}

QString fixed3(const QString& text)
{
    return QString::number(text.toDouble(), 'f', 3);
}

} // namespace

Points parse(const QString& answer, const QString& head, const QString& separator,
             const QString& terminator)
{
    Points out;
    if (answer.isEmpty() || !answer.startsWith(head, Qt::CaseSensitive)) {
        out.outcome = Outcome::HeadMismatch;
        return out;
    }
    const QStringList parts = partsOf(answer, head, terminator);
    out.parts = parts.size();
    if (parts.size() != 9) {
        out.outcome = Outcome::PartCount;
        return out;
    }
    for (int i = 0; i < 9; ++i) {
        // Empty pieces are kept so that "1,,2" counts as three and is refused.
        const QStringList xy = separator.isEmpty() ? QStringList{parts[i]}
                                                   : parts[i].split(separator, Qt::KeepEmptyParts);
        if (xy.size() != 2) {
            out.outcome = Outcome::PairFormat;
            return out;
        }
        out.pairs[size_t(i)] = {fixed3(xy[0]), fixed3(xy[1])};
    }
    out.outcome = Outcome::Ok;
    return out;
}

bool complete(const QString& answer, const QString& head, const QString& terminator)
{
    if (answer.size() >= head.size() && !answer.startsWith(head, Qt::CaseSensitive))
        return true;
    if (answer.size() <= head.size())
        return false;
    // Nine parts are not enough by themselves: the ninth may still be arriving, such as "12,3" of
    // "12,34;".
    return partsOf(answer, head, terminator).size() >= 9
           && (terminator.isEmpty() || answer.endsWith(terminator));
}

} // namespace VisionAnswer
} // namespace FollowCraft
