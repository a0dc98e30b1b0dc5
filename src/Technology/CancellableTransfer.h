#pragma once

// A controller-file transfer the operator may end with the waiting indicator's cancel key:
// offered while this object lives (made on the GUI thread before the wait), the transfer's
// stop check true from the tap on.  The tap only sets the flag; the transfer ends on its
// worker at the client's next look (at least once a second), and the guard leaves the
// controller's file as it was unless the rename had already gone out.

#include <WaitingCancel.h>

#include <atomic>
#include <functional>
#include <memory>

class CancellableTransfer
{
public:
    // `also`: a stop check that ends the transfer as well (the caller's own, or none).
    explicit CancellableTransfer(std::function<bool()> also = {})
        : m_flag(std::make_shared<std::atomic<bool>>(false)), m_also(std::move(also))
    {
        const std::shared_ptr<std::atomic<bool>> flag = m_flag;
        m_offer = WaitingCancel::getInstance()->offer([flag] { flag->store(true); });
    }
    ~CancellableTransfer() { WaitingCancel::getInstance()->withdraw(m_offer); }
    CancellableTransfer(const CancellableTransfer&) = delete;
    CancellableTransfer& operator=(const CancellableTransfer&) = delete;

    std::function<bool()> stopCheck() const
    {
        const std::shared_ptr<std::atomic<bool>> flag = m_flag;
        const std::function<bool()> also = m_also;
        return [flag, also] { return flag->load() || (also && also()); };
    }
    bool cancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
    std::function<bool()> m_also;
    int m_offer = 0;
};
