// Target update: the recursive make_item.
#pragma once

#include "make/items.h"

// Option a: every item visited counts as out of date.
extern int force_all;
// Option n: the expanded lines are printed, not run.
extern int no_execute;

// 1 when the item needed nothing (or is null), 0 when it was made.
int make_item(Item* item);
