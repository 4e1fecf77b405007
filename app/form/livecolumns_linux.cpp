#include "app/form/livecolumns.h"

namespace livecolumns {

void rowAppended(QTableView *)
{
    // The sections keep the sizes the reset gave them.
}

} // namespace livecolumns
