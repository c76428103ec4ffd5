// The former name of base/result.h, for code that has not moved to it yet.
#pragma once

#include "base/result.h"
