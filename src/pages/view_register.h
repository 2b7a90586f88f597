#pragma once
// Page "Register Settings" lives with the register configuration (src/registers).
#include "registers/view_register.h"
