#pragma once

// The resident memory the process took on while one input was read: the kernel's high-water
// mark of resident memory, set back at the start to what is resident then, less that. Against
// the peak of the whole run, an input only as costly as an earlier one would show no growth at
// all, and memory that earlier inputs left resident would count for none.
class InputMemory
{
public:
    // Starts the measure. False where the kernel would not set its mark back (a Linux before
    // 4.0): the measure then starts from the peak so far, as the best there is.
    bool Start();
    // Kilobytes above what was resident at Start at the highest point since.
    long GrowthKB() const;

private:
    long m_startKB = 0;
};
