/*
 * Passes the command line to LedgerHost::run() and returns its exit code.
 */
#include "ledgerhost.h"

int main(int argc, char* argv[])
{
    return LedgerHost::run(argc, argv);
}
