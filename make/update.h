// Target update: the recursive make_item.
#pragma once

#include "make/items.h"

// Set by the options a and n of the command line.
extern int force_all;
extern int no_execute;

// 1 when the item needed nothing (or is null), 0 when it was made.
int make_item(Item* item);
