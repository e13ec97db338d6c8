// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <net/if.h>

#include <string>

namespace pendrel::testing {

// Whether this process's network has loopback and nothing else: a Link session enabled here reaches no
// other machine. The interfaces are asked of the kernel for this process's own network namespace
// (/sys/class/net would show the namespace that mounted it). Every test that enables Link checks this
// first and refuses to go on otherwise; tests/link/in-private-network.sh makes such a network.
inline bool onlyLoopback(std::string* others = nullptr) {
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool alone = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
        if (std::string(n->if_name) != "lo") {
            alone = false;
            if (others)
                *others += std::string(others->empty() ? "" : " ") + n->if_name;
        }
    }
    if_freenameindex(names);
    return alone;
}

inline const char* refusal() {
    return "refusing to enable Link outside a private network namespace with only loopback "
           "(run through tests/link/in-private-network.sh)";
}

} // namespace pendrel::testing
