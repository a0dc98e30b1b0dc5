/*
 * Forwards status questions to one replaceable evaluator and answers false while none is set or it
 * is empty. check() takes a shared_ptr copy under the mutex, so a concurrent setEvaluator cannot
 * destroy the evaluator during a running call.
 */
#include <TarvixBusiness/StatusChecks.h>

#include <memory>
#include <mutex>

namespace TarvixBusiness {

namespace {
std::mutex g_mutex;
std::shared_ptr<StatusChecks::Evaluator> g_evaluator;
} // namespace

StatusChecks& StatusChecks::getInstance()
{
    static StatusChecks instance;
    return instance;
}

bool StatusChecks::check(unsigned long long mask, bool showTip)
{
    std::shared_ptr<Evaluator> evaluator;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        evaluator = g_evaluator;
    }
    // Called without the lock: the evaluator may take its own.
    return evaluator && *evaluator ? (*evaluator)(mask, showTip) : false;
}

void StatusChecks::setEvaluator(Evaluator evaluator)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_evaluator = std::make_shared<Evaluator>(std::move(evaluator));
}

} // namespace TarvixBusiness
