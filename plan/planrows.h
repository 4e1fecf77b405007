#pragma once
// The rows a part tested under a plan leaves in the results file (results/resultsformat.h):
// a `point` row for every capture of a point, a `part` row when the part ends. One
// implementation for the inspection window and the logger's `capture`. The number and
// the time are the writer's (inspection::ResultsLog sets them). Pure functions.

#include "inspection/resultsformat.h"
#include "plan/partsequence.h"
#include "results/resultsformat.h"

#include <QString>

namespace plans {

// What the rows take from the bench rather than from the part sequence.
using RowSource = inspection::RowSource;

// The row of one capture: inspection::pointRow of the judged point (its reading as the
// instrument gave it, ohms the same value, its verdict against the point's limits after
// the point's lead zero and, when the plan corrects, the temperature, whose figures fill
// the correction columns), naming the plan.
results::Row pointRow(const TestPlan &plan, const PointResult &point, const RowSource &source);

// The part's row: its verdict, no reading, ohms, limits or capture figures; with the
// plan's balance groups, the worst judged one's imbalance, limit and points (a part that
// fails on it alone is FAIL, its points all PASS, and the file's reader checks the figure
// against the point rows).
results::Row partRow(const TestPlan &plan, const PartResult &part, const RowSource &source);

} // namespace plans
