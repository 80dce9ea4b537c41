// The book starter: a thin start over RunStarter.
#include "starter/Starter.h"

int main(int argc, char* argv[])
{
    return pw::RunStarter(argc, argv);
}
