// A value the timer interrupt shares with the foreground: atomic, read and written whole,
// and, unlike std::atomic, copied with its struct (a copy loads the value and stores it),
// so that a struct holding some is reset by assigning its power-on state.
#pragma once

#include <atomic>

template <typename T>
struct SharedValue : std::atomic<T> {
    using std::atomic<T>::atomic;
    using std::atomic<T>::operator=;
    SharedValue(const SharedValue& other) : std::atomic<T>(other.load()) {}
    SharedValue& operator=(const SharedValue& other) {
        this->store(other.load());
        return *this;
    }
};
