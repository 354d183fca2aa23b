// A second process for the hand-over tests: reads hand-over block <n> with the reader that the
// client uses and prints what it found as one UTF-8 line.
#include "common/HandOverBlock.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const QString path = CHandOverBlock::Load(std::atoi(argv[1]));
    std::printf("[%s]\n", path.toUtf8().constData());
    return 0;
}
