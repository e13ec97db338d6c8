// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <net/if.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pendrel::testing {

// Whether this process's network has loopback and nothing else: a Link session enabled here reaches no
// other machine. The interfaces are asked of the kernel for this process's own network namespace
// (/sys/class/net would show the namespace that mounted it). Every test that enables Link checks this
// first and refuses to go on otherwise; enterPrivateNetwork() makes such a network.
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

// Puts this program in a network namespace of its own whose only interface is loopback, with multicast
// routed to it, before it enables Link: unless it is in one already (a program started by a test in
// its own), it runs itself again under `unshare --net --map-root-user`. Then brings loopback up. False when
// no such network could be had: the caller must not enable Link then.
inline bool enterPrivateNetwork(char** argv) {
    constexpr const char* marker = "PENDREL_IN_PRIVATE_NETWORK";
    if (!onlyLoopback()) {
        if (std::getenv(marker))
            return false; // unshare gave no network of our own
        char self[PATH_MAX] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return false;
        setenv(marker, "1", 1);
        std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("--net"),
                                const_cast<char*>("--map-root-user"), self};
        for (char** a = argv + 1; *a; ++a)
            args.push_back(*a);
        args.push_back(nullptr);
        std::fflush(nullptr);
        execvp("unshare", args.data());
        return false;
    }
    return std::system("ip link set lo up && ip link set lo multicast on && "
                       "ip route replace 224.0.0.0/4 dev lo") == 0 &&
           onlyLoopback();
}

inline const char* refusal() {
    return "refusing to enable Link outside a private network namespace with only loopback";
}

} // namespace pendrel::testing
