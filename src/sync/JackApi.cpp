// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/JackApi.h"

namespace pendrel::sync {

const JackApi* JackApi::load(std::string* error) {
    return loader::loadOnce<JackApi>(error);
}

} // namespace pendrel::sync
