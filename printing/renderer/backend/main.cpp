#include "FaxBackend.h"

int main(int argc, char **argv)
{
    return FaxBackend::Run(argc, argv);
}
