// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempo/SharedTempo.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pendrel::tempo {

void SharedTempo::setMirror(std::string_view name, PositionSetter setter) {
    const auto at = std::find(kMirrorOrder.begin(), kMirrorOrder.end(), name);
    if (at == kMirrorOrder.end())
        throw std::invalid_argument("not a tempo mirror: " + std::string(name));
    m_mirrors[static_cast<std::size_t>(at - kMirrorOrder.begin())] = std::move(setter);
}

void SharedTempo::setRoutine(Routine routine, Recalculation recalculate) {
    m_routines[static_cast<std::size_t>(routine)] = std::move(recalculate);
}

void SharedTempo::change(int position, std::string_view source) {
    CurTempo = position;
    mirror(source);
    recalculate();
}

void SharedTempo::mirrorAll() {
    mirror({});
}

void SharedTempo::mirror(std::string_view except) {
    const int position = static_cast<int>(CurTempo);
    for (std::size_t i = 0; i < kMirrorOrder.size(); ++i) {
        if (kMirrorOrder[i] != except && m_mirrors[i])
            m_mirrors[i](position);
    }
}

template <std::size_t N> void SharedTempo::run(const std::array<Routine, N>& order) const {
    for (const Routine routine : order) {
        if (const auto& recalculate = m_routines[static_cast<std::size_t>(routine)])
            recalculate();
    }
}

void SharedTempo::recalculate() const {
    run(kRecalculationOrder);
}

void SharedTempo::recalculateAll() const {
    run(kStartupOrder);
}

} // namespace pendrel::tempo
