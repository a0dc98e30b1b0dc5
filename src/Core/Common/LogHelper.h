#pragma once

// Logging and operator-message helpers shared by every deliverable.
//
// Each helper takes a format text with "{}" placeholders and the values to put in.  Texts
// from outside the program (translations, controller texts) are safe in either place: a text
// given without values is taken literally, and a text whose placeholders do not match its
// values is written as it stands, followed by the values, instead of throwing.

#include <TarvixLog/GlobalTip.h>
#include <TarvixLog/PrintInfo.h>
#include <TarvixLog/TarvixLog.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <string>
#include <string_view>
#include <utility>

// Where a pop helper sends its text; only the low three bits count.
enum OutputFlags : int {
    ToPrintInfo = 1,  // an entry on the message bar
    ToLog = 2,        // a line in the default log
    ToTip = 4,        // a global pop-up tip
};

// QString values are formatted as UTF-8.
template <>
struct fmt::formatter<QString> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(const QString &value, FormatContext &ctx) const -> decltype(ctx.out())
    {
        const QByteArray utf8 = value.toUtf8();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(utf8.constData(), std::size_t(utf8.size())), ctx);
    }
};

// The operation an operator message reports on ("save/Demo", "import/Demo/tray.pts"): a
// later message under the same key takes the place of the failure (warning or error) said
// before under it, on the message bar and among the tips, and withdrawMessages() takes that
// failure away without a word of its own.  A key answers for its parts too: the success of
// "save/Demo" takes away the failure of "save/Demo/points/robot/tray.pts".
class MessageKey
{
public:
    MessageKey() = default;  // no operation: the message stands on its own
    explicit MessageKey(std::string key) : m_key(std::move(key)) {}
    // The key of a part of this operation (a file of the project, say).
    MessageKey operator/(std::string_view part) const { return MessageKey(m_key + '/' + std::string(part)); }
    MessageKey operator/(const char *part) const { return *this / std::string_view(part); }
    MessageKey operator/(const std::string &part) const { return *this / std::string_view(part); }
    const std::string &text() const { return m_key; }

private:
    std::string m_key;
};

namespace pendara {
namespace detail {

// A format text, borrowed or (for QString and temporaries) owned.
class FormatText
{
public:
    FormatText(const char *text) : m_view(text ? text : "") {}
    FormatText(std::string_view text) : m_view(text) {}
    FormatText(const std::string &text) : m_view(text) {}
    FormatText(std::string &&text) : m_owned(std::move(text)), m_view(m_owned) {}
    FormatText(const QString &text) : m_owned(text.toStdString()), m_view(m_owned) {}
    FormatText(const FormatText &) = delete;
    FormatText &operator=(const FormatText &) = delete;

    std::string_view view() const { return m_view; }

private:
    std::string m_owned;
    std::string_view m_view;
};

// 250 bytes inline: most lines format without allocating.
using LineBuffer = fmt::basic_memory_buffer<char, 250>;

inline void appendText(LineBuffer &out, std::string_view text)
{
    out.append(text.data(), text.data() + text.size());
}

template <typename... Args>
void formatLine(LineBuffer &out, std::string_view format, const Args &...args)
{
    if constexpr (sizeof...(Args) == 0) {
        appendText(out, format);
    } else {
        try {
            fmt::vformat_to(fmt::appender(out), fmt::string_view(format.data(), format.size()),
                            fmt::make_format_args(args...));
        } catch (const fmt::format_error &) {
            // A broken format text loses nothing: the text as it stands, then the values.
            out.clear();
            appendText(out, format);
            ((appendText(out, " "), fmt::format_to(fmt::appender(out), "{}", args)), ...);
        }
    }
}

template <typename... Args>
std::string formatText(std::string_view format, const Args &...args)
{
    LineBuffer out;
    formatLine(out, format, args...);
    return fmt::to_string(out);
}

inline void logText(spdlog::level::level_enum level, std::string_view text)
{
    if (auto log = TarvixLog::logger(TarvixLog::LOG_DEFAULT))
        log->log(spdlog::source_loc{}, level, spdlog::string_view_t(text.data(), text.size()));
}

template <typename... Args>
void popMessage(spdlog::level::level_enum level, TarvixLog::PrintInfo::InfoType type,
                void (*tip)(std::string), TarvixLog::GlobalTip::TipType tipType, const MessageKey *key,
                int flags, std::string_view format, const Args &...args)
{
    std::string text = formatText(format, args...);
    flags &= ToPrintInfo | ToLog | ToTip;
    if (flags & ToLog)
        logText(level, text);
    if (flags & ToTip) {
        if (key)
            TarvixLog::GlobalTip::getInstance()->popTip(tipType, text, key->text());
        else
            tip(text);
    }
    if (flags & ToPrintInfo) {
        if (key)
            TarvixLog::PrintInfo::getInstance()->addPendingMessage(type, std::move(text), key->text());
        else
            TarvixLog::PrintInfo::getInstance()->addPendingMessage(type, std::move(text));
    }
    // A keyed word stands in for the operation's failures wherever they were said, also
    // where this one does not go.
    if (key && !(flags & ToTip))
        TarvixLog::GlobalTip::getInstance()->withdrawTips(key->text());
    if (key && !(flags & ToPrintInfo))
        TarvixLog::PrintInfo::getInstance()->withdrawMessages(key->text());
}

} // namespace detail
} // namespace pendara

// One line in the default log at the fixed level Level (spdlog's: writeLog<spdlog::level::trace>
// or writeLog<0>, up to critical, 5); when the echo to the message bar is on and the logger
// admits the level, the same line goes to the message bar too.  Nothing is formatted for a
// level the logger does not admit.
template <int Level, typename... Args>
void writeLog(const pendara::detail::FormatText &format, Args &&...args)
{
    static_assert(Level >= spdlog::level::trace && Level <= spdlog::level::critical,
                  "writeLog takes the levels trace (0) to critical (5)");
    constexpr auto level = spdlog::level::level_enum(Level);
    auto log = TarvixLog::logger(TarvixLog::LOG_DEFAULT);
    if (!log || !log->should_log(level))
        return;
    pendara::detail::LineBuffer line;
    pendara::detail::formatLine(line, format.view(), args...);
    log->log(spdlog::source_loc{}, level, spdlog::string_view_t(line.data(), line.size()));
    if (TarvixLog::isPrintLog())
        TarvixLog::printInfoToLog(fmt::to_string(line));
}

#define PENDARA_POP_HELPER(name, level, infoType, tip, tipType)                                        \
    template <typename... Args>                                                                        \
    void name(int flags, const pendara::detail::FormatText &format, Args &&...args)                    \
    {                                                                                                  \
        pendara::detail::popMessage(level, infoType, &tip, tipType, nullptr, flags, format.view(), args...); \
    }                                                                                                  \
    template <typename... Args>                                                                        \
    void name(const MessageKey &key, int flags, const pendara::detail::FormatText &format, Args &&...args) \
    {                                                                                                  \
        pendara::detail::popMessage(level, infoType, &tip, tipType, &key, flags, format.view(), args...); \
    }

// Each helper also comes with a MessageKey in front: the message then reports on that
// operation and stands in for its failure said before.
PENDARA_POP_HELPER(popErrorMessage, spdlog::level::err, TarvixLog::PrintInfo::Error, TarvixLog::popErrorTip,
                   TarvixLog::GlobalTip::AutoError)
PENDARA_POP_HELPER(popWarningMessage, spdlog::level::warn, TarvixLog::PrintInfo::Warning, TarvixLog::popWarningTip,
                   TarvixLog::GlobalTip::AutoWarning)
PENDARA_POP_HELPER(popInfoMessage, spdlog::level::info, TarvixLog::PrintInfo::Information, TarvixLog::popMessageTip,
                   TarvixLog::GlobalTip::AutoMessage)
PENDARA_POP_HELPER(popSuccessMessage, spdlog::level::info, TarvixLog::PrintInfo::Information,
                   TarvixLog::popSuccessTip, TarvixLog::GlobalTip::AutoSuccess)

#undef PENDARA_POP_HELPER

// The operation under `key` went well after all: its standing failure leaves the message bar
// and the tips without a word in its place.
inline void withdrawMessages(const MessageKey &key)
{
    TarvixLog::PrintInfo::getInstance()->withdrawMessages(key.text());
    TarvixLog::GlobalTip::getInstance()->withdrawTips(key.text());
}

// The operation the code on this thread is running (a camera's connect, the store of one
// group of parameters): the failures its steps say through fail() or warn(), deep in the calls
// it makes, are said about it, so that its next success takes them away.  Scopes nest.
class OperationScope
{
public:
    explicit OperationScope(MessageKey key) : m_key(std::move(key)), m_outer(current()) { current() = this; }
    ~OperationScope() { current() = m_outer; }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

    const MessageKey &key() const { return m_key; }

    template <typename... Args>
    static void fail(int flags, const pendara::detail::FormatText &format, Args &&...args)
    {
        if (const OperationScope *running = current())
            popErrorMessage(running->m_key, flags, format, std::forward<Args>(args)...);
        else
            popErrorMessage(flags, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void warn(int flags, const pendara::detail::FormatText &format, Args &&...args)
    {
        if (const OperationScope *running = current())
            popWarningMessage(running->m_key, flags, format, std::forward<Args>(args)...);
        else
            popWarningMessage(flags, format, std::forward<Args>(args)...);
    }

private:
    static const OperationScope *&current()
    {
        thread_local const OperationScope *running = nullptr;
        return running;
    }

    MessageKey m_key;
    const OperationScope *m_outer;
};

// An error entry on the message bar only.
template <typename... Args>
void printErrorInfo(const pendara::detail::FormatText &format, Args &&...args)
{
    TarvixLog::PrintInfo::getInstance()->addPendingMessage(
        TarvixLog::PrintInfo::Error, pendara::detail::formatText(format.view(), args...));
}

// Sets the message bar's waiting indicator; an empty text clears it.
template <typename... Args>
void showWaitingMessage(const pendara::detail::FormatText &format, Args &&...args)
{
    emit TarvixLog::PrintInfo::getInstance()->waitingInfoSignal(
        pendara::detail::formatText(format.view(), args...));
}
