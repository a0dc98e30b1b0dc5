#pragma once

// The simulated controller's TCP client towards a camera.  The controller, not the pendant,
// talks to the camera: it connects to the camera's address and port, sends it a text (a
// trigger or a test string) and keeps what the camera sends back as the answer to that send.
// Each exchange of the controller's camera ids (the conveyor's 1559, the vision calibration
// ids) maps onto one call here.  Every wait has a limit; nothing here blocks without one.
//
// Thread-safe: calls may come from any thread (the controller handlers run on the caller's
// worker); a reader thread per connection collects the camera's bytes.

#include <cstdint>
#include <memory>
#include <string>

namespace sim {
namespace camera {

// Results of the calls: 0 success, else one of these.
enum Error : int {
    BadAddress = -1,    // not a dotted IPv4 address, or port 0
    Unreachable = -2,   // refused, or no answer to the connection within the limit
    NotConnected = -3,  // no connection, or the camera has closed it
    SendFailed = -4,    // the text could not be written within the limit
};

struct Answer {
    std::string text;       // bytes the camera sent since the send `forSend`
    uint64_t forSend = 0;   // number of the send this answers (0: nothing sent yet)
    bool connected = false; // the connection still stands
};

class CameraLink
{
public:
    CameraLink();
    ~CameraLink();
    CameraLink(const CameraLink&) = delete;
    CameraLink& operator=(const CameraLink&) = delete;

    // Connects to `address` (dotted IPv4) and `port`, dropping a previous connection first.
    int open(const std::string& address, uint16_t port, int timeoutMs = 3000);
    // Drops the connection; the camera sees the close.  Safe without one.
    void close();
    // True while connected and the camera has not closed its side.
    bool isOpen() const;
    // Sends `text` as it stands (no terminator added).  What the camera sent before is
    // dropped: an answer belongs to the send that asked for it.  Returns the send's number
    // (1, 2, ...) through `sendNumber`.
    int send(const std::string& text, uint64_t* sendNumber = nullptr, int timeoutMs = 3000);
    // What has arrived since the last send, without waiting.
    Answer answer() const;
    // Waits until at least one byte has arrived for the last send, the camera closes, or
    // `timeoutMs` passes; then returns the answer as it stands.
    Answer waitAnswer(int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The one camera link of the simulated controller.
CameraLink& controllerCamera();

} // namespace camera
} // namespace sim
