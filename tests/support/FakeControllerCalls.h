#pragma once

// A fake controller for the suites of the hold-to-run line and the safety wishes: its calls
// answer, refuse, answer slowly or hang, as each is told, and it records every call that
// reached it (when it came, when it ended, whether it was taken).  Calls come from the
// line's and the wishes' own threads; everything here is locked.
//
//     fakecalls::Controller controller(clock);
//     controller.set("A.stop", {fakecalls::Behaviour::Refuses, 0, 2});   // refused twice
//     press.stop = controller.call("A.stop");

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace fakecalls {

// What the calls of one behaviour name do.
struct Behaviour {
    enum Kind { Answers, Refuses, Hangs };
    Kind kind = Answers;
    int ms = 0;                  // how long each call takes before it answers
    int times = -1;              // Refuses: refusals before it answers; -1 every call
    bool refusesAtOnce = false;  // Refuses: a refusal does not take `ms`, an answer does
};

// One call as it reached the controller.
struct Entry {
    QString op;        // "A.start", "B.stop", "enable"
    int value = 0;     // what the call asked for (a wish's value)
    qint64 at = 0;     // ms of the suite's clock
    qint64 end = -1;   // -1 while it is under way
    bool taken = false;
};

class Controller
{
public:
    // Runs under the controller's lock when a call would be taken: false refuses it after
    // all.  `held` is what the controller holds, the last value taken per operation; the
    // rule may change it (an emergency stop ends the enabling).
    using Rule = std::function<bool(const QString &op, int value, std::map<QString, int> &held)>;

    // `hangMs` bounds a hanging call, so that a suite that forgets to let go still ends.
    explicit Controller(const QElapsedTimer &clock, int hangMs = 60000) : m_clock(clock), m_hangMs(hangMs) {}

    void set(const QString &name, Behaviour b)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_behaviour[name] = b;
    }
    void setRule(Rule rule)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rule = std::move(rule);
    }
    // Down: every call is refused, also one under way when it ends.
    void setLink(bool up)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_linkUp = up;
    }
    // Every call under way answers now (a hanging one is taken), and none hangs any more.
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &b : m_behaviour)
            if (b.second.kind == Behaviour::Hangs)
                b.second = Behaviour{};
        ++m_generation;
        m_cv.notify_all();
    }
    // As letGo(), and every call answers at once from now on.
    void answerAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_behaviour.clear();
        ++m_generation;
        m_cv.notify_all();
    }

    std::vector<Entry> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // The operations that reached the controller, in order.
    QStringList reached() const
    {
        QStringList out;
        for (const Entry &e : entries())
            out << e.op;
        return out;
    }
    // A call of `op` is under way; with an empty `op`, any call.
    bool under(const QString &op = QString()) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry &e : m_entries)
            if (e.end < 0 && (op.isEmpty() || e.op == op))
                return true;
        return false;
    }
    // The last value of `op` the controller took; 0 before any.
    int held(const QString &op) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_held.find(op);
        return it == m_held.end() ? 0 : it->second;
    }

    // One call of `op` that behaves as `name` was told; true when the controller took it.
    bool call(const QString &name, const QString &op, int value = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::size_t index = m_entries.size();
        m_entries.push_back(Entry{op, value, m_clock.elapsed()});
        const int generation = m_generation;
        const auto letGo = [this, generation] { return m_generation != generation; };
        bool taken = m_linkUp;
        Behaviour &b = m_behaviour[name];
        const Behaviour now = b;
        const bool refused = now.kind == Behaviour::Refuses && now.times != 0;
        if (refused && b.times > 0)
            --b.times;
        if (now.ms > 0 && !(refused && now.refusesAtOnce))
            m_cv.wait_for(lock, std::chrono::milliseconds(now.ms), letGo);
        if (now.kind == Behaviour::Hangs)
            m_cv.wait_for(lock, std::chrono::milliseconds(m_hangMs), letGo);
        taken = taken && m_linkUp && !refused;
        if (taken && m_rule)
            taken = m_rule(op, value, m_held);
        if (taken)
            m_held[op] = value;
        m_entries[index].end = m_clock.elapsed();
        m_entries[index].taken = taken;
        return taken;
    }
    // The same as a call for the line: `name` is its behaviour and its operation.
    std::function<bool()> call(const QString &name)
    {
        return [this, name] { return call(name, name); };
    }

private:
    const QElapsedTimer &m_clock;
    const int m_hangMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<QString, Behaviour> m_behaviour;
    std::vector<Entry> m_entries;
    std::map<QString, int> m_held;
    Rule m_rule;
    bool m_linkUp = true;
    int m_generation = 0;
};

} // namespace fakecalls
