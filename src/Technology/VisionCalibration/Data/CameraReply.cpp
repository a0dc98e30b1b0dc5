/*
 * Takes the two coordinates out of a camera's reply text by cutting the reply down in stages. The
 * span between head and terminator is isolated first, then split at the separator, then each piece
 * is checked for its characters and only then converted. Each check that fails ends the parse with
 * its own result code, so the caller's x and y are written only once both pieces have passed.
 */
#include "CameraReply.h"

#include <LogHelper.h>
#include <PendaraTr.h>

#include <locale>
#include <sstream>
#include <vector>

namespace VisionCalibration {

namespace {

constexpr int MsgBarAndLog = ToPrintInfo | ToLog;

// Digits and dots only; an empty piece passes (it reads as 0).
bool isPlainNumber(const std::string& piece)
{
    for (char ch : piece)
        if (ch != '.' && (ch < '0' || ch > '9'))
            return false;
    return true;
}

double readNumber(const std::string& piece)
{
    // The classic locale keeps the dot as decimal point whatever the program's global locale is.
    // An empty piece fails the extraction and gives 0.
    std::istringstream in(piece);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value))
        return 0.0;
    return value;
}

} // namespace

int parseCameraCoord(const std::string& reply, const CameraReplyFormat& format, double& x, double& y)
{
    if (reply.empty())
        return ReplyEmpty;
    const std::string& sep = format.separator;

    // With head "OK", separator "," and terminator "#", the reply "OK,12.5,7#" has its lead at 0,
    // so start is 3, end is 9 and coords is "12.5,7". Without the lead the span starts at the
    // first character.
    const std::string lead = format.head + sep;
    const std::size_t leadAt = reply.find(lead);
    const std::size_t start = leadAt == std::string::npos ? 0 : leadAt + lead.size();
    std::size_t end = reply.find(format.terminator);
    // A terminator that is missing, or found before the coordinates begin, does not bound them;
    // the span then runs to the end of the reply.
    if (end == std::string::npos || end < start)
        end = reply.size();
    const std::string coords = reply.substr(start, end - start);

    if (sep.empty() || coords.find(sep) == std::string::npos) {
        OperationScope::fail(MsgBarAndLog, pendaraTr("未发现有效的分隔符，原字符串{}"), reply);
        return ReplyNoSeparator;
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = coords.find(sep, from);
        if (at == std::string::npos) {
            pieces.push_back(coords.substr(from));
            break;
        }
        pieces.push_back(coords.substr(from, at - from));
        // Stepping over the whole separator allows separators of several characters. Two in a row
        // give an empty piece, which counts towards the two expected.
        from = at + sep.size();
    }
    if (pieces.size() != 2) {
        OperationScope::fail(MsgBarAndLog, pendaraTr("解析出的相机坐标数据个数异常，原字符串{}"), reply);
        return ReplyWrongCount;
    }
    if (!isPlainNumber(pieces[0]) || !isPlainNumber(pieces[1])) {
        OperationScope::fail(MsgBarAndLog, pendaraTr("解析出的相机坐标数据不是纯数字，原字符串{}"), reply);
        return ReplyNotNumeric;
    }
    x = readNumber(pieces[0]);
    y = readNumber(pieces[1]);
    return ReplyOk;
}

} // namespace VisionCalibration
