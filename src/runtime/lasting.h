// An object of the process that lives to its end and is never destroyed:
// the exit has nothing left for its destructor to do, which would only cost
// time there (the channel table's would pass over 255 closed channels).
// Its value starts as T's default, made at compile time where T allows it,
// so that a table of zeros needs no image and no making.
#pragma once

template <typename T>
class Lasting {
public:
    constexpr Lasting() : value_() {}
    ~Lasting() {}
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;

    constexpr T& get() { return value_; }

private:
    union {
        T value_;
    };
};
