// micro-ohm-meter-cli, linked against hidapi's hidraw backend.

#include "cli/cli.h"

int main(int argc, char *argv[])
{
    return cli::run(argc, argv, cli::Build::Real, hidraw::checkNode);
}
