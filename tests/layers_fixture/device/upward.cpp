// The check_layers_refuses fixture: a device file that reaches up into the window.
#include "app/window.h"
#include <QWidget>
#include <vector>
