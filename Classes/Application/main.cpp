/*
 * Hands the process arguments to QXStandaloneEntry and returns its result.
 */
#include "Classes/Application/Launch/QXStandaloneEntry.h"

int main(int argc, char** argv)
{
    return QXStandaloneEntry::main(argc, argv);
}
