// The platform operations make uses.
#pragma once

#include "platform/dos.h"
#include "platform/failures.h"
