// tarvex: the Tarvex preamp as a JACK application.

#include "standalone/CommandLine.h"
#include "standalone/TarvexStandalone.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    using namespace tarvex;
    try
    {
        const CommandLine line = CommandLine::parse(argc, argv);
        return TarvexStandalone(line).run();
    }
    catch (const UsageError& error)
    {
        // A usage error with an empty message asks for the usage, which is printed to standard
        // output with status 0; any other usage error exits with 2.
        if (error.what()[0] == '\0')
        {
            std::fputs(CommandLine::usage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "tarvex: %s (--help shows the usage)\n", error.what());
        return 2;
    }
    catch (const std::exception& error)
    {
        // Any other failure exits with 1.
        std::fprintf(stderr, "tarvex: %s\n", error.what());
        return 1;
    }
}
