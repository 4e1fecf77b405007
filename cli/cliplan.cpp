/*
 * Loads a test plan and prints what it holds on standard output: a summary line, then its points
 * with their limits, then its balance groups. The text is built whole before it is written, so a
 * refused plan leaves standard output empty and its reason goes through `say` alone.
 */
#include "cli/cliplan.h"

#include "cli/cli.h"
#include "cli/clicommand.h"
#include "results/resultsformat.h"
#include "plan/testplan.h"

#include <QCoreApplication>

#include <cstdio>

namespace cli {

int checkPlan(const QString &path, const std::function<void(const QString &)> &say)
{
    const plans::LoadedPlan loaded = plans::loadPlan(path);
    if (!loaded.ok()) {
        say(loaded.error.message());
        return UsageError;
    }
    const plans::TestPlan &plan = loaded.plan;
    QString text = QCoreApplication::translate("CommandLineTool", "%1：“%2”，%3 个测试点，SHA-256 %4")
                           .arg(path, plan.name)
                           .arg(plan.points.size())
                           .arg(plan.sha256)
            + QLatin1Char('\n');
    for (const plans::PlanPoint &point : plan.points) {
        text += QCoreApplication::translate("CommandLineTool", "  %1  %2 到 %3 Ω，零点 %4 Ω")
                        .arg(point.name, results::plainNumberText(point.limits.low),
                             results::plainNumberText(point.limits.high), results::plainNumberText(point.zeroOhms))
                + QLatin1Char('\n');
    }
    // Six significant digits without trailing zeros: a limit of 2.5 prints as 2.5, not 2.50000. A
    // plan without balance groups adds nothing here.
    for (const plans::PlanBalance &group : plan.balance)
        text += HeatRunTool::tr("  平衡 %1：不平衡至多 %2 %")
                        .arg(group.names.join(QStringLiteral(", ")), QString::number(group.maxPercent, 'g', 6))
                + QLatin1Char('\n');
    // Written as UTF-8 bytes, so the output does not depend on the locale.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return Success;
}

} // namespace cli
