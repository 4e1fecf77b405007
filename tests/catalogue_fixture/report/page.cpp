// The check_catalogue_refuses fixture: the report's own text, one without its English,
// and one marked in the windings' context.
#include "windings/heatruntext.h"

const char *const titleText = QT_TRANSLATE_NOOP("Report", "检验报告");
const char *const dateText = QT_TRANSLATE_NOOP("Report", "日期");
QString coolingText() { return HeatRunText::tr("冷却曲线"); }
