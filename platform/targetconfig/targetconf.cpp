// Target-configuration probe, C++ build: the same measurement under the C++ compiler, whose data
// model can differ from the C compiler's of the same installation.
#include "targetconf.h"

int main(int argc, char** argv)
{
    return targetconf_main(argc, argv, "C++");
}
