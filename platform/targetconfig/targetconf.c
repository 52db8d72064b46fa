/* Target-configuration probe, C build. */
#include "targetconf.h"

int main(int argc, char** argv)
{
    return targetconf_main(argc, argv, "C");
}
