// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/RuntimeLibrary.h"

#include <dlfcn.h>

namespace pendrel::loader {

void* openLibrary(const char* file, const char* what, std::string* error) {
    // RTLD_NOW makes a library with unresolved functions fail here rather than in the middle of a
    // later call.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        // Reading dlerror clears it, so the one result is kept for both the null test and the
        // text.
        const char* why = dlerror();
        *error = std::string(what) + " could not be loaded: " + (why ? why : "unknown");
    }
    return library;
}

void* findSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

std::string missingSymbol(const char* what, const char* name) {
    return std::string(what) + " lacks " + name;
}

} // namespace pendrel::loader
