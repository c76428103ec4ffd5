// The former name of base/outcome.h, for code that has not moved to it yet.
#pragma once

#include "base/outcome.h"
