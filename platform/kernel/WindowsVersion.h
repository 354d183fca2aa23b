#pragma once

// The version code of an operating system of the platform the system was written against, by
// its platform id (1: the 4.x family, 2: the NT family) and version: 1 to 9, 0 for what the
// table does not name. The programs run on none of them; they keep the code of the newest.
constexpr int WindowsVersionCode(int platform, int major, int minor)
{
    if (platform == 1 && major == 4) {
        switch (minor) {
        case 0:
            return 1;
        case 10:
            return 2;
        case 90:
            return 3;
        default:
            return 4;
        }
    }
    if ((platform == 1 || platform == 2) && major < 4)
        return 4;
    if (platform == 2 && major == 4)
        return 4;
    if (platform == 2 && major == 5)
        return minor == 0 ? 5 : minor == 1 ? 6 : minor == 2 ? 7 : 0;
    if (platform == 2 && major == 6)
        return minor == 0 ? 8 : minor == 1 ? 9 : 0;
    return 0;
}
