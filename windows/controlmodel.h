#pragma once

#include "windows/controlcolours.h"
#include "windows/controlproperties.h"
#include "windows/controlset.h"
