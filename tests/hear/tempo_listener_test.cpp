// SPDX-License-Identifier: GPL-3.0-or-later
#include "Grooves.h"
#include "hear/TempoEstimate.h"

#include <gtest/gtest.h>

namespace pendrel::hear {
namespace {} // namespace
} // namespace pendrel::hear
