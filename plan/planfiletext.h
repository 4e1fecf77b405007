// The translation context of the plan texts (testplan.cpp, plansfolder.cpp); not part of
// the interface.
#pragma once

#include <QCoreApplication>

class PlanFile
{
    Q_DECLARE_TR_FUNCTIONS(PlanFile)
};
