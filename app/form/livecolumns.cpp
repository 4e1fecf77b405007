#include "app/form/livecolumns.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMetaObject>
#include <QTableView>

namespace livecolumns {

void rowAppended(QTableView *view)
{
    // Once, with the first row: the time text has one width in a font (its digits are
    // of one width), and the other columns' texts are no wider than their headers or the
    // minimum. QHeaderView::resizeSections() sizes every section by its own mode, the
    // last one stretched, as a resize of the window does; it is a protected slot.
    if (view->model() && view->model()->rowCount() == 1)
        QMetaObject::invokeMethod(view->horizontalHeader(), "resizeSections", Qt::DirectConnection);
}

} // namespace livecolumns
