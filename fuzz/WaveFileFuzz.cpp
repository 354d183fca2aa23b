// The WAVE reader over arbitrary bytes (the sound files are chosen by the user).
#include "platform/audio/WaveFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CWaveFile wave;
    if (wave.Parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)))) {
        // What the device is given must be whole frames that lie inside the input.
        if (wave.m_samples.isEmpty() || wave.m_format.nBlockAlign == 0
            || wave.m_samples.size() % wave.m_format.nBlockAlign != 0
            || wave.m_samples.size() > qsizetype(size))
            __builtin_trap();
    }
    return 0;
}
