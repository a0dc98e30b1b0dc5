#pragma once

#include <functional>

namespace TarvixBusiness {

// Checks whether the controller's state allows what a mask names.  With showTip and a
// refusal the checker itself tells the operator why.
class StatusChecks
{
public:
    using Evaluator = std::function<bool(unsigned long long mask, bool showTip)>;

    static StatusChecks& getInstance();

    bool check(unsigned long long mask, bool showTip);

    // Installed by the controller library; without one every check refuses.
    void setEvaluator(Evaluator evaluator);

private:
    StatusChecks() = default;
};

} // namespace TarvixBusiness
