#pragma once
// `plan check FILE`: reads a test plan (plan/testplan.h) strictly, as the window and
// `capture --plan` would, and says whether it would be used.

#include <QString>

#include <functional>

namespace cli {

// Success with the plan's name, points and SHA-256 on standard output; UsageError
// (2) with the file, the point and the reason said when the plan is refused.
int checkPlan(const QString &path, const std::function<void(const QString &)> &say);

} // namespace cli
