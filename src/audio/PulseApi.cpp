// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseApi.h"

namespace pendrel::audio {

// Gets the table from loader::loadOnce, which is told only the type.
const PulseApi* PulseApi::load(std::string* error) {
    return loader::loadOnce<PulseApi>(error);
}

} // namespace pendrel::audio
