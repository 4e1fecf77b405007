// The check_layers_refuses fixture: a folder no layer places.
#include <QString>
