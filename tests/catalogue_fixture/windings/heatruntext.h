// The check_catalogue_refuses fixture: a context the windings layer declares.
#include <QCoreApplication>

class HeatRunText
{
    Q_DECLARE_TR_FUNCTIONS(HeatRunText)
};
