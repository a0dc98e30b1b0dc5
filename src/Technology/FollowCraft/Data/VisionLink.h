#pragma once

// The controller's camera link as the conveyor pages drive it: configure and connect,
// disconnect, the link state, a test exchange, the camera trigger through a forced digital
// output and the nine vision points.  The pendant never talks to the camera: every step is
// an exchange of the camera link block (bulk record 1559) or of the forced-I/O commands
// through the belt store, each on a worker while the GUI thread waits.
//
// An answer belongs to the send that asked for it: the controller keeps only what the camera
// sent after the latest send, and the pendant asks for it until it is there (or complete),
// within a time limit, instead of taking whatever has arrived after a fixed pause.

#include <QVariant>

#include <functional>

namespace FollowCraft {

class CFollowFunc;
struct VisionConnectPara;

class VisionLink
{
public:
    struct Limits {
        int answerMs = 3000;    // longest wait for the camera's answer
        int pollMs = 40;        // pause between two answer reads
        int pulseMs = 100;      // width of each phase of the trigger pulse
    };

    // `mayChange` gates every action that changes the controller (default: the operator's
    // rights, ControlRights::check).
    explicit VisionLink(CFollowFunc& store, std::function<bool()> mayChange = {});

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }

    // 0 connected; -1 missing key or refused rights; -2 bad port; -3 bad IP; -4 storing the
    // block failed; -5 sending failed.  The address is stored normalised.
    int connect(const QVariantMap& params);
    // 0, or -1 (refused, or the controller did not take it).
    int disconnect();
    // The controller's TcpState (0 not connected), or -1.
    int connectStatus();
    // The camera's answer to the block's text, or invalid (refused, failed, or no answer
    // within the limit).
    QVariant test();
    // Pulses the belt's trigger output.  0 done; -1 refused (rights, no trigger output, an
    // output beyond the controller's 64, an edge other than 0 or 1, another trigger still
    // running) or the I/O read failed; -2 the forced-I/O read failed; -3..-6 a pulse write
    // failed; -7 the restoring write failed.  The forced-output sets are written back as they
    // were read, after a failed pulse too.
    int trigger();
    // Nine [x, y] text pairs; invalid, or an empty list for a malformed pair, on failure.
    QVariant visionPoints();

private:
    bool busy() const { return m_busy; }
    // Reads answers (SendRcvFlag 2) until `done` says the text is complete, the link has
    // dropped or the limit passes.  False when the read failed; `text` may stay empty.
    bool awaitAnswer(const VisionConnectPara& base, const std::function<bool(const QString&)>& done,
                     QString& text, bool report);
    void pause(int ms);

    CFollowFunc& m_store;
    std::function<bool()> m_mayChange;
    Limits m_limits;
    bool m_busy = false;
    bool m_statusUnread = false;   // the last status poll failed and said so
};

} // namespace FollowCraft
