// The check_catalogue_refuses fixture: the report's own text, one without its English,
// one marked in the windings' context, one the catalogue holds twice, one it holds as
// obsolete and one whose English lost a placeholder.
#include "windings/heatruntext.h"

const char *const titleText = QT_TRANSLATE_NOOP("Report", "检验报告");
const char *const dateText = QT_TRANSLATE_NOOP("Report", "日期");
const char *const pairText = QT_TRANSLATE_NOOP("Report", "%1：%2");
const char *const inspectorText = QT_TRANSLATE_NOOP("Report", "检验员");
const char *const binsText = QT_TRANSLATE_NOOP("Report", "%1 个值，%2 组");
QString coolingText() { return HeatRunText::tr("冷却曲线"); }
