// What merely waking costs: an SDL program that does nothing but wake HZ times a second
// for SECONDS, each sleep an SDL_Delay to the next wake as the desktop's sleeps are,
// for the desktop bench to set beside the program's own CPU.
// Usage: wake_floor HZ SECONDS
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const double hz = std::atof(argv[1]), seconds = std::atof(argv[2]);
    if (hz <= 0 || seconds <= 0 || SDL_Init(SDL_INIT_TIMER) != 0) return 2;
    const Uint64 frequency = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
    const auto wakes = static_cast<long>(hz * seconds);
    for (long k = 1; k <= wakes; ++k) {
        const Uint64 due = start + static_cast<Uint64>(static_cast<double>(k) * static_cast<double>(frequency) / hz);
        const Uint64 now = SDL_GetPerformanceCounter();
        if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
    }
    SDL_Quit();
    return 0;
}
