// Le temps : une horloge qui ne recule jamais, et de courtes attentes.
#include "es/temps.hpp"

#include <ctime>

long long maintenantMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void patienterMs(long ms)
{
    timespec pas{0, ms * 1000000};
    nanosleep(&pas, nullptr);
}
