#pragma once

// The fixture shared by the benchmarks of one program: made at its first use, destroyed by
// endFixtures() at the end of main, while the application object still exists. (A static
// object would be destroyed after main, its windows after QApplication.)

#include <functional>
#include <memory>
#include <vector>

namespace bench {

inline std::vector<std::function<void()>> &fixtureEnds()
{
    static std::vector<std::function<void()>> ends;
    return ends;
}

template <typename T>
T &fixture()
{
    static std::unique_ptr<T> made;
    if (!made) {
        made = std::make_unique<T>();
        fixtureEnds().push_back([] { made.reset(); });
    }
    return *made;
}

// Destroys the fixtures made, the last made first.
inline void endFixtures()
{
    auto &ends = fixtureEnds();
    while (!ends.empty()) {
        const auto end = std::move(ends.back());
        ends.pop_back();
        end();
    }
}

} // namespace bench
